// The table of loaded images: handles, the pixels behind them, and the path memo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

struct StoredImage {
  std::string path;  // the path it was loaded from
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;         // straight alpha, 0xAARRGGBB
  std::vector<uint32_t> premultiplied;  // the same, premultiplied by alpha
  bool opaque = false;                  // every alpha is 255
};

// Takes decoded pixels (width * height) and returns a new handle >= 0.
int AddImage(const std::string& path, int width, int height, std::vector<uint32_t> pixels);
// The handle of a held image loaded from path, or -1.
int FindImage(const std::string& path);
// The image behind a handle, or null for an invalid or released handle.
const StoredImage* GetStoredImage(int handle);
// A drawing view of a stored image.
CanvasImage ViewOf(const StoredImage& image);
// Releases every image; their handles stay invalid. Returns how many were released.
int ReleaseAllImages();
