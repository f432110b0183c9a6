// LZ decoding: literal runs are found with memchr and copied whole; matches are copied in wide
// chunks when the distance allows, with every bound checked once per code.
#include "archive/lz_decode.h"

#include <cstring>

namespace {

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Copies len bytes from dist back. The caller has checked that dist <= op - begin and that
// len <= end - op; `slack` says whether up to 16 bytes past op + len may be scribbled on
// (they lie inside the buffer and are overwritten by later output).
inline void CopyMatch(uint8_t* op, size_t dist, size_t len, bool slack) {
  const uint8_t* src = op - dist;
  if (dist == 1) {
    std::memset(op, *src, len);
    return;
  }
  if (!slack) {
    if (dist >= len) {
      std::memcpy(op, src, len);
    } else {
      for (size_t i = 0; i < len; ++i) op[i] = src[i];
    }
    return;
  }
  if (dist >= 16) {
    for (size_t i = 0; i < len; i += 16) std::memcpy(op + i, src + i, 16);
    return;
  }
  // Short period: the output repeats every dist bytes, so it also repeats every multiple of
  // dist. Write the first few bytes one at a time until a period of at least 8 is available.
  size_t period = dist >= 8 ? dist : (8 + dist - 1) / dist * dist;
  size_t head = period - dist;
  if (head > len) head = len;
  for (size_t i = 0; i < head; ++i) op[i] = src[i];
  const uint8_t* from = op + head - period;
  for (size_t i = head; i < len; i += 8) std::memcpy(op + i, from + (i - head), 8);
}

}  // namespace

bool ReadLzHeader(const uint8_t* data, size_t n, LzHeader& out) {
  if (!data || n < kLzHeaderSize) return false;
  out.decodedSize = Load32(data);
  out.wholeSize = Load32(data + 4);
  out.escape = data[8];
  return out.wholeSize >= kLzHeaderSize;
}

bool LzDecodeCodes(const uint8_t* codes, size_t n, uint8_t escape, uint8_t* out, size_t outSize) {
  const uint8_t* ip = codes;
  const uint8_t* const iend = codes + n;
  uint8_t* op = out;
  uint8_t* const oend = out + outSize;
  if (n == 0) return outSize == 0;
  if (!codes || !out) return false;
  while (ip < iend) {
    const void* found = std::memchr(ip, escape, static_cast<size_t>(iend - ip));
    const uint8_t* stop = found ? static_cast<const uint8_t*>(found) : iend;
    size_t run = static_cast<size_t>(stop - ip);
    if (run > static_cast<size_t>(oend - op)) return false;
    std::memcpy(op, ip, run);
    op += run;
    ip = stop;
    if (ip == iend) break;

    // An escape code: at least the escape and m must be there.
    if (iend - ip < 2) return false;
    unsigned m = ip[1];
    ip += 2;
    if (m == escape) {
      if (op == oend) return false;
      *op++ = escape;
      continue;
    }
    if (m > escape) --m;
    size_t len = m >> 3;
    unsigned width = m & 3;
    if (width == 3) return false;
    size_t need = ((m & 4) ? 1 : 0) + width + 1;
    if (static_cast<size_t>(iend - ip) < need) return false;
    if (m & 4) len += static_cast<size_t>(*ip++) << 5;
    len += 4;
    size_t dist = ip[0];
    if (width >= 1) dist |= static_cast<size_t>(ip[1]) << 8;
    if (width == 2) dist |= static_cast<size_t>(ip[2]) << 16;
    ip += width + 1;
    dist += 1;

    size_t room = static_cast<size_t>(oend - op);
    if (dist > static_cast<size_t>(op - out) || len > room) return false;
    CopyMatch(op, dist, len, room - len >= 16);
    op += len;
  }
  return op == oend;
}
