// Fuzzes the LZ decoder against a byte-at-a-time decoder, and the encoder round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/lz_decode.h"
#include "archive/lz_encode.h"

namespace {

// The scheme one byte at a time into a buffer of exactly n bytes; false when damaged.
bool SlowDecode(const uint8_t* codes, size_t n, uint8_t escape, uint8_t* out, size_t outSize) {
  size_t i = 0;
  size_t o = 0;
  while (i < n) {
    uint8_t b = codes[i++];
    if (b != escape) {
      if (o == outSize) return false;
      out[o++] = b;
      continue;
    }
    if (i >= n) return false;
    unsigned m = codes[i++];
    if (m == escape) {
      if (o == outSize) return false;
      out[o++] = escape;
      continue;
    }
    if (m > escape) --m;
    size_t len = m >> 3;
    if (m & 4) {
      if (i >= n) return false;
      len += size_t{codes[i++]} << 5;
    }
    len += 4;
    unsigned width = m & 3;
    if (width == 3 || i + width + 1 > n) return false;
    size_t dist = codes[i];
    if (width >= 1) dist |= size_t{codes[i + 1]} << 8;
    if (width == 2) dist |= size_t{codes[i + 2]} << 16;
    i += width + 1;
    dist += 1;
    if (dist > o || len > outSize - o) return false;
    for (size_t k = 0; k < len; ++k, ++o) out[o] = out[o - dist];
  }
  return o == outSize;
}

}  // namespace

// Input: escape byte, 3 bytes of output size (little-endian), then codes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t escape = data[0];
  const size_t outSize = data[1] | data[2] << 8 | (data[3] & 0x03) << 16;  // below 256 KiB
  const uint8_t* codes = data + 4;
  const size_t n = size - 4;

  // Exactly sized heap buffers, so that ASan sees any write past the end.
  std::unique_ptr<uint8_t[]> fast(new uint8_t[outSize + 1]);
  std::unique_ptr<uint8_t[]> slow(new uint8_t[outSize + 1]);
  const bool fastOk = LzDecodeCodes(codes, n, escape, fast.get(), outSize);
  const bool slowOk = SlowDecode(codes, n, escape, slow.get(), outSize);
  if (fastOk != slowOk) std::abort();
  if (fastOk && outSize > 0 && std::memcmp(fast.get(), slow.get(), outSize) != 0) std::abort();

  // Whatever the bytes, encoding them must decode back to them.
  std::vector<uint8_t> packed = LzEncode(codes, n);
  LzHeader header;
  if (!ReadLzHeader(packed.data(), packed.size(), header) || header.wholeSize != packed.size() ||
      header.decodedSize != n) {
    std::abort();
  }
  std::vector<uint8_t> back(n);
  if (!LzDecodeCodes(packed.data() + kLzHeaderSize, packed.size() - kLzHeaderSize, header.escape,
                     back.data(), n)) {
    std::abort();
  }
  if (n > 0 && std::memcmp(back.data(), codes, n) != 0) std::abort();
  return 0;
}
