// LZ encoding: lazy matching over hash chains; each match is kept only when its code is
// shorter than the literals it replaces.
#include "archive/lz_encode.h"

#include <algorithm>
#include <array>
#include <limits>

#include "archive/lz_decode.h"

namespace {

constexpr size_t kMinMatch = 4;
constexpr size_t kMaxMatch = 8195;
constexpr size_t kMaxDistance = size_t{1} << 24;
constexpr int kMaxHashBits = 17;
constexpr int kChainDepth = 48;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

struct Match {
  size_t len = 0;
  size_t dist = 0;
};

uint32_t Hash4(const uint8_t* p, int bits) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return (v * 2654435761u) >> (32 - bits);
}

// A hash table about twice the input's size, so small inputs do not pay for a large one.
int HashBitsFor(size_t n) {
  int bits = 8;
  while (bits < kMaxHashBits && (size_t{1} << bits) < 2 * n) ++bits;
  return bits;
}

size_t DistanceBytes(size_t dist) {
  size_t d = dist - 1;
  return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}

// Bytes that a match code takes.
size_t MatchCost(const Match& m) {
  return 2 + (m.len - kMinMatch >= 32 ? 1 : 0) + DistanceBytes(m.dist);
}

// What a match saves against writing its bytes as literals (escape literals cost two).
long Gain(const Match& m, const uint8_t* at, uint8_t escape) {
  long literal = 0;
  for (size_t i = 0; i < m.len; ++i) literal += at[i] == escape ? 2 : 1;
  return literal - static_cast<long>(MatchCost(m));
}

class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t n)
      : data_(data),
        n_(n),
        bits_(HashBitsFor(n)),
        head_(size_t{1} << bits_, kNone),
        prev_(n, kNone) {}

  // Adds position pos to the chains (positions must be added in order).
  void Insert(size_t pos) {
    if (pos + kMinMatch > n_) return;
    uint32_t h = Hash4(data_ + pos, bits_);
    prev_[pos] = head_[h];
    head_[h] = static_cast<uint32_t>(pos);
  }

  // The longest earlier match at pos (pos must not be inserted yet).
  Match Find(size_t pos) const {
    Match best;
    if (pos + kMinMatch > n_) return best;
    size_t limit = std::min(kMaxMatch, n_ - pos);
    const uint8_t* cur = data_ + pos;
    uint32_t cand = head_[Hash4(cur, bits_)];
    for (int depth = 0; depth < kChainDepth && cand != kNone; ++depth, cand = prev_[cand]) {
      size_t dist = pos - cand;
      if (dist > kMaxDistance) break;
      const uint8_t* ref = data_ + cand;
      if (best.len < limit && ref[best.len] != cur[best.len]) continue;
      size_t len = 0;
      while (len < limit && ref[len] == cur[len]) ++len;
      if (len >= kMinMatch && (len > best.len || (len == best.len && dist < best.dist))) {
        best.len = len;
        best.dist = dist;
        if (len == limit) break;
      }
    }
    return best;
  }

 private:
  const uint8_t* data_;
  size_t n_;
  int bits_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

void PutLiteral(std::vector<uint8_t>& out, uint8_t b, uint8_t escape) {
  out.push_back(b);
  if (b == escape) out.push_back(escape);
}

void PutMatch(std::vector<uint8_t>& out, const Match& m, uint8_t escape) {
  size_t extra = m.len - kMinMatch;
  size_t d = m.dist - 1;
  unsigned width = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
  unsigned code = static_cast<unsigned>((extra & 31) << 3) | width;
  if (extra >= 32) code |= 4;
  // Codes at or above the escape value are stored one higher, so m never equals the escape.
  out.push_back(escape);
  out.push_back(static_cast<uint8_t>(code >= escape ? code + 1 : code));
  if (extra >= 32) out.push_back(static_cast<uint8_t>(extra >> 5));
  out.push_back(static_cast<uint8_t>(d));
  if (width >= 1) out.push_back(static_cast<uint8_t>(d >> 8));
  if (width == 2) out.push_back(static_cast<uint8_t>(d >> 16));
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> LzEncode(const uint8_t* data, size_t n) {
  std::array<size_t, 256> counts{};
  for (size_t i = 0; i < n; ++i) ++counts[data[i]];
  uint8_t escape =
      static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());

  std::vector<uint8_t> out(kLzHeaderSize);
  out.reserve(n / 2 + 64);
  out[8] = escape;
  MatchFinder finder(data, n);
  size_t pos = 0;
  while (pos < n) {
    Match m = finder.Find(pos);
    if (m.len < kMinMatch || Gain(m, data + pos, escape) <= 0) {
      finder.Insert(pos);
      PutLiteral(out, data[pos], escape);
      ++pos;
      continue;
    }
    // Lazy step: a better match one byte later wins over this one.
    finder.Insert(pos);
    Match next = finder.Find(pos + 1);
    if (next.len > m.len && Gain(next, data + pos + 1, escape) > Gain(m, data + pos, escape) + 1) {
      PutLiteral(out, data[pos], escape);
      ++pos;
      continue;
    }
    PutMatch(out, m, escape);
    for (size_t i = 1; i < m.len; ++i) finder.Insert(pos + i);
    pos += m.len;
  }
  Put32(out.data(), static_cast<uint32_t>(n));
  Put32(out.data() + 4, static_cast<uint32_t>(out.size()));
  return out;
}
