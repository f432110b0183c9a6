// PNG decoding from memory to straight-alpha 0xAARRGGBB pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest width or height accepted, and the largest number of pixels (16 Mi pixels, 64 MiB
// decoded; the game's largest picture is 640x480). Both are checked on the header, before the
// pixels are allocated or decoded.
constexpr int kMaxPngSide = 16384;
constexpr long long kMaxPngPixels = 16LL * 1024 * 1024;

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, rows top to bottom, 0xAARRGGBB
};

// Decodes any PNG colour type and bit depth, interlaced or not. False (and out left empty)
// for damaged, truncated or oversized files.
bool DecodePng(const uint8_t* data, size_t size, DecodedPng& out);
