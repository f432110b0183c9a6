// PNG encoding of 0xAARRGGBB pictures to files.
#pragma once
#include <cstdint>

// Writes width x height pixels as an RGB PNG (alpha dropped) at path; false on failure.
bool WriteRgbPng(const char* path, const uint32_t* pixels, int width, int height);
