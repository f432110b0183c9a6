// PNG encoding of 0xAARRGGBB pictures to files.
#pragma once
#include <cstdint>
#include <cstdio>

// Writes width x height pixels as an RGB PNG (alpha dropped) at path; false on failure.
bool WriteRgbPng(const char* path, const uint32_t* pixels, int width, int height);
// Writes width x height pixels as an RGB PNG to an open file; false on failure.
bool WriteRgbPngToStream(std::FILE* file, const uint32_t* pixels, int width, int height);
