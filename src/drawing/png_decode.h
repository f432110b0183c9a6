// PNG decoding from memory to straight-alpha 0xAARRGGBB pixels, whole or row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Reads a PNG one row at a time, so only a row of decoded pixels is held (an interlaced file,
// whose passes each touch every row, is decoded whole on Open). Same pixels as DecodePng.
// The file's bytes must outlive the reader.
class PngRowReader {
 public:
  PngRowReader();
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Reads the header. False for a damaged, truncated or oversized file.
  bool Open(const uint8_t* data, size_t size);
  // The picture's size, once Open succeeded.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next row (Width() pixels, valid until the next call), top to bottom; null once every
  // row has been read or when the file is damaged.
  const uint32_t* NextRow();
  // Reads what follows the last row. True when every row was read and the file is whole.
  bool Finish();

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
  int width_ = 0;
  int height_ = 0;
  int next_ = 0;  // the row NextRow returns
  bool failed_ = false;
};
