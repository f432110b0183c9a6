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

// Decodes one file row by row into its stored form; empty for a damaged file. Throws
// std::bad_alloc when memory runs out.
std::optional<StoredImage> DecodeImage(const std::string& path, const std::vector<uint8_t>& bytes);
// Decodes and prepares every file (DecodeImage), on up to `threads` threads that exist only
// for this call; results in the order of the input, empty for a damaged file.
std::vector<std::optional<StoredImage>> DecodeImageBatch(const std::vector<EncodedImage>& files,
                                                         int threads);
