// Archive keys: the default key is derived at run time so that it never sits in the binary as is.
#include "archive/archive_key.h"

namespace {

constexpr uint8_t kFillByte = 0x6B;
constexpr uint8_t kFallbackByte = 0xC5;
constexpr uint8_t kMixByte = 0x3C;

uint8_t RotateLeft(uint8_t b, int n) {
  n &= 7;
  return static_cast<uint8_t>((b << n) | (b >> ((8 - n) & 7)));
}

}  // namespace

ArchiveKey DefaultArchiveKey() {
  ArchiveKey key;
  key.fill(kFillByte);
  // Positions cycle through three steps: complement; nibble swap then xor; rotation by a
  // growing count.
  for (int i = 0; i < 12; ++i) {
    uint8_t b = key[i];
    switch (i % 3) {
      case 0:
        b = static_cast<uint8_t>(~b);
        break;
      case 1:
        b = static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ kMixByte);
        break;
      default:
        b = RotateLeft(b, i / 3 + 1);
        break;
    }
    key[i] = b;
  }
  return key;
}

ArchiveKey FallbackArchiveKey() {
  ArchiveKey key;
  key.fill(kFallbackByte);
  return key;
}

void ScrambleBytes(const ArchiveKey& key, uint64_t offset, uint8_t* bytes, size_t n) {
  size_t k = static_cast<size_t>(offset % 12);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] ^= key[k];
    if (++k == 12) k = 0;
  }
}
