// Pictures in the tests: a PNG file read back with the game's decoder, the files a folder holds
// (the screenshots a test made), and hand-built PNG chunks for damaged and oversized files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "drawing/png_decode.h"

namespace test_support {

// The files in a folder, in no set order; none when the folder does not exist.
inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  return files;
}

// A PNG file decoded whole; a file that does not decode fails the test and gives no pixels.
inline DecodedPng ReadPngFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  DecodedPng png;
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), png)) << path;
  return png;
}

// The CRC-32 that PNG chunks carry (over type and data).
inline uint32_t PngCrc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes v big-endian at p, as PNG numbers are.
inline void PutPngNumber(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Appends a chunk with its length and CRC.
inline void AppendPngChunk(std::vector<uint8_t>& out, const char* type,
                           const std::vector<uint8_t>& data) {
  const size_t at = out.size();
  out.resize(at + 4);
  PutPngNumber(out.data() + at, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = PngCrc32(out.data() + start, out.size() - start);
  out.resize(out.size() + 4);
  PutPngNumber(out.data() + out.size() - 4, crc);
}

// Gives a PNG whose first chunk is its header (IHDR) the size w x h in that header, its CRC
// made good again: a well-formed file that claims another size.
inline void SetPngSize(std::vector<uint8_t>& png, uint32_t w, uint32_t h) {
  PutPngNumber(png.data() + 16, w);
  PutPngNumber(png.data() + 20, h);
  PutPngNumber(png.data() + 29, PngCrc32(png.data() + 12, 17));
}

}  // namespace test_support
