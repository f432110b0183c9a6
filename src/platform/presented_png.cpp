// Saves the last presented frame as a PNG file.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/frame_buffers.h"
#include "platform/screen.h"
#include "platform/scripted.h"

// Packs the presented frame into 8-bit RGB and has libpng write it, returning false for a null
// path or a failed write. Each pixel's top byte is dropped: 0xFF102030 becomes 0x10, 0x20, 0x30.
bool SavePresentedPng(const char* path) {
  if (!path) return false;
  const uint32_t* pixels = PresentedBuffer();
  std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
  for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * kScreenHeight; ++i) {
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 means rows packed without padding, as rgb is.
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}
