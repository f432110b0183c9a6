// PNG encoding through libpng's simplified writer.
#include "drawing/png_encode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// The pixels as RGB bytes, or false when there is nothing to write.
bool ToRgb(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& rgb) {
  if (!pixels || width <= 0 || height <= 0) return false;
  // Widened before multiplying: 50000 x 50000 would overflow a 32-bit int.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // Shifts pick the channels by value, whatever the machine's byte order: 0xFF102030 becomes
    // 0x10, 0x20, 0x30.
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return true;
}

png_image RgbImage(int width, int height) {
  png_image image;
  // libpng requires the structure to be zeroed before use, including its opaque pointer.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool WriteRgbPng(const char* path, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb;
  // Bad arguments return before libpng is called, so no file is created for them.
  if (!path || !ToRgb(pixels, width, height, rgb)) return false;
  png_image image = RgbImage(width, height);
  // The row stride of 0 tells libpng that the rows are packed without padding, as ToRgb lays them
  // out.
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

bool WriteRgbPngToStream(std::FILE* file, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb;
  if (!file || !ToRgb(pixels, width, height, rgb)) return false;
  png_image image = RgbImage(width, height);
  // The stream is left open; closing it stays with the caller.
  return png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
}
