// Decoder of the byte-oriented LZ scheme used by compressed archive members.
#pragma once
#include <cstddef>
#include <cstdint>

// Size of the header in front of the codes: decoded size, whole size, escape byte.
constexpr size_t kLzHeaderSize = 9;

// The header of compressed data, read from its first 9 bytes.
struct LzHeader {
  uint32_t decodedSize = 0;
  uint32_t wholeSize = 0;
  uint8_t escape = 0;
};

// Reads the header; false if fewer than 9 bytes or the whole size is below 9.
bool ReadLzHeader(const uint8_t* data, size_t n, LzHeader& out);
// Decodes codes (after the header) into exactly outSize bytes. False, with out partly written,
// if the codes are damaged: a width code of 3, a truncated code, a copy from before the start,
// output past outSize, or output that ends short of outSize.
bool LzDecodeCodes(const uint8_t* codes, size_t n, uint8_t escape, uint8_t* out, size_t outSize);
