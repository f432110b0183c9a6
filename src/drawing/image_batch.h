// Decoding a batch of PNG files into stored images on a small pool of threads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing/image_store.h"

struct EncodedImage {
  std::string path;
  std::vector<uint8_t> bytes;  // the whole PNG file
};

// Decodes and prepares every file (PrepareImage), on up to `threads` threads that exist only
// for this call; results in the order of the input, empty for a damaged file.
std::vector<std::optional<StoredImage>> DecodeImageBatch(const std::vector<EncodedImage>& files,
                                                         int threads);
