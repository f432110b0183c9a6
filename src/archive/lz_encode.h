// Encoder of the byte-oriented LZ scheme: hash-chain match finder, least frequent escape byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses n bytes into compressed data with its 9-byte header.
std::vector<uint8_t> LzEncode(const uint8_t* data, size_t n);
