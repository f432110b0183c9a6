// The LZ decoder against known code streams, a plain reference decoder and damaged codes, and
// the encoder round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/lz_decode.h"
#include "archive/lz_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes codes into outSize bytes with the fast decoder; nullopt-like: empty + false.
bool Decode(const Bytes& codes, uint8_t escape, size_t outSize, Bytes& out) {
  out.assign(outSize, 0xCD);
  return LzDecodeCodes(codes.data(), codes.size(), escape, out.data(), outSize);
}

// The scheme decoded one byte at a time, appending without limit; false on a damaged code.
bool ReferenceDecode(const Bytes& codes, uint8_t escape, Bytes& out) {
  out.clear();
  size_t i = 0;
  while (i < codes.size()) {
    uint8_t b = codes[i++];
    if (b != escape) {
      out.push_back(b);
      continue;
    }
    if (i >= codes.size()) return false;
    unsigned m = codes[i++];
    if (m == escape) {
      out.push_back(escape);
      continue;
    }
    if (m > escape) --m;
    size_t len = m >> 3;
    if (m & 4) {
      if (i >= codes.size()) return false;
      len += size_t{codes[i++]} << 5;
    }
    len += 4;
    unsigned width = m & 3;
    if (width == 3 || i + width + 1 > codes.size()) return false;
    size_t dist = codes[i];
    if (width >= 1) dist |= size_t{codes[i + 1]} << 8;
    if (width == 2) dist |= size_t{codes[i + 2]} << 16;
    i += width + 1;
    dist += 1;
    if (dist > out.size()) return false;
    for (size_t k = 0; k < len; ++k) out.push_back(out[out.size() - dist]);
  }
  return true;
}

uint8_t Stored(unsigned m, uint8_t escape) {
  return static_cast<uint8_t>(m >= escape ? m + 1 : m);
}

// A match code: length 4 to 8195, distance 1 to 2^24.
void PutMatch(Bytes& codes, uint8_t escape, size_t len, size_t dist) {
  size_t extra = len - 4;
  size_t d = dist - 1;
  unsigned width = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
  unsigned m = static_cast<unsigned>((extra & 31) << 3) | width | (extra >= 32 ? 4 : 0);
  codes.push_back(escape);
  codes.push_back(Stored(m, escape));
  if (extra >= 32) codes.push_back(static_cast<uint8_t>(extra >> 5));
  for (unsigned k = 0; k <= width; ++k) codes.push_back(static_cast<uint8_t>(d >> (8 * k)));
}

TEST(LzDecodeTest, KnownStreams) {
  Bytes out;
  // Escape 0xFF: literal 0x41, then 4 bytes from 1 back.
  const Bytes example = {0x05, 0, 0, 0, 0x0D, 0, 0, 0, 0xFF, 0x41, 0xFF, 0x00, 0x00};
  LzHeader header;
  ASSERT_TRUE(ReadLzHeader(example.data(), example.size(), header));
  EXPECT_EQ(header.decodedSize, 5u);
  EXPECT_EQ(header.wholeSize, 13u);
  EXPECT_EQ(header.escape, 0xFF);
  ASSERT_TRUE(Decode(Bytes(example.begin() + 9, example.end()), 0xFF, 5, out));
  EXPECT_EQ(out, Bytes(5, 0x41));
  // A doubled escape gives the escape byte once.
  ASSERT_TRUE(Decode({0x10, 0x7E, 0x7E, 0x11}, 0x7E, 3, out));
  EXPECT_EQ(out, (Bytes{0x10, 0x7E, 0x11}));
  // m above the escape is taken one lower: escape 0, stored 1 means m 0.
  ASSERT_TRUE(Decode({0x33, 0x00, 0x01, 0x00}, 0x00, 5, out));
  EXPECT_EQ(out, Bytes(5, 0x33));
  // Nothing in, nothing out.
  EXPECT_TRUE(Decode({}, 0x00, 0, out));
  EXPECT_FALSE(ReadLzHeader(example.data(), 8, header));
}

TEST(LzDecodeTest, DamagedCodesFail) {
  const uint8_t e = 0xF0;
  struct Case {
    const char* name;
    Bytes codes;
    size_t outSize;
  };
  const std::vector<Case> cases = {
      {"width code 3", {1, 2, e, 3, 0, 0, 0, 0}, 8},
      {"distance before the start", {1, e, 0, 1}, 5},
      {"distance far before the start", {1, 2, 3, e, 2, 0xFF, 0xFF, 0xFF}, 7},
      {"match past the decoded size", {1, e, 0, 0}, 4},
      {"literals past the decoded size", {1, 2, 3}, 2},
      {"escaped escape past the decoded size", {1, e, e}, 1},
      {"output ends short", {1, 2, 3}, 4},
      {"escape as the last byte", {1, e}, 2},
      {"length byte missing", {1, e, 4}, 40},
      {"distance bytes missing", {1, e, 1, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is exactly outSize bytes so that ASan sees any write past it.
    std::vector<uint8_t> out(c.outSize);
    EXPECT_FALSE(LzDecodeCodes(c.codes.data(), c.codes.size(), e, out.data(), out.size()));
  }
}

// Random valid streams with every distance width, short periods (pattern expansion), long
// lengths and matches that end exactly at the end of the output: the fast decoder must agree
// with the byte-at-a-time one.
TEST(LzDecodeTest, AgreesWithReferenceDecoder) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    const uint8_t escape = static_cast<uint8_t>(rng());
    Bytes codes;
    size_t produced = 0;
    const size_t target = 1 + rng() % 200000;
    while (produced < target) {
      unsigned kind = rng() % 8;
      if (produced == 0 || kind < 3) {
        size_t run = 1 + rng() % 40;
        for (size_t k = 0; k < run; ++k) {
          uint8_t b = static_cast<uint8_t>(rng());
          codes.push_back(b);
          if (b == escape) codes.push_back(escape);
        }
        produced += run;
        continue;
      }
      size_t dist = kind == 3   ? 1 + rng() % std::min<size_t>(produced, 20)
                    : kind == 4 ? 1 + rng() % std::min<size_t>(produced, 300)
                                : 1 + rng() % produced;
      size_t len = kind == 5 ? 4 + rng() % 8192 : 4 + rng() % 60;
      PutMatch(codes, escape, len, dist);
      produced += len;
    }
    Bytes expected;
    ASSERT_TRUE(ReferenceDecode(codes, escape, expected));
    Bytes got;
    ASSERT_TRUE(Decode(codes, escape, expected.size(), got)) << round;
    ASSERT_EQ(got, expected) << round;
  }
}

TEST(LzDecodeTest, LongestLengthAndFarthestDistance) {
  // 2^24 distinct-ish bytes, then a match of 8195 from the farthest distance.
  const size_t far = size_t{1} << 24;
  Bytes plain(far);
  for (size_t i = 0; i < far; ++i) plain[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  Bytes codes;
  const uint8_t escape = 0x5A;
  for (uint8_t b : plain) {
    codes.push_back(b);
    if (b == escape) codes.push_back(escape);
  }
  PutMatch(codes, escape, 8195, far);
  Bytes got;
  ASSERT_TRUE(Decode(codes, escape, far + 8195, got));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(far), plain.begin()));
  EXPECT_TRUE(std::equal(got.begin() + static_cast<long>(far), got.end(), plain.begin()));
}

// Encoder output decodes to its input, and compressible data shrinks.
TEST(LzEncodeTest, RoundTrips) {
  std::mt19937 rng(99);
  struct Case {
    const char* name;
    Bytes data;
    bool shrinks;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, false});
  cases.push_back({"one byte", {0x42}, false});
  Bytes random(50000);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  cases.push_back({"random", random, false});
  cases.push_back({"zeros", Bytes(100000, 0), true});
  Bytes every(256 * 64);
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i);  // no rare byte
  cases.push_back({"every byte value", every, true});
  Bytes text;
  const char* words[] = {"catcher ", "stretcher ", "jumper ", "skull ", "cross ", "star "};
  while (text.size() < 80000) {
    const char* w = words[rng() % 6];
    text.insert(text.end(), w, w + std::strlen(w));
  }
  cases.push_back({"text", text, true});
  Bytes far = random;  // a repeat 50000 bytes back needs a two-byte distance
  far.insert(far.end(), random.begin(), random.end());
  far.insert(far.end(), random.begin(), random.begin() + 20000);
  cases.push_back({"far repeat", far, true});
  Bytes period3(30000);
  for (size_t i = 0; i < period3.size(); ++i) period3[i] = "abc"[i % 3];
  cases.push_back({"short period", period3, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed = LzEncode(c.data.data(), c.data.size());
    LzHeader header;
    ASSERT_TRUE(ReadLzHeader(packed.data(), packed.size(), header));
    EXPECT_EQ(header.decodedSize, c.data.size());
    EXPECT_EQ(header.wholeSize, packed.size());
    Bytes got;
    ASSERT_TRUE(Decode(Bytes(packed.begin() + 9, packed.end()), header.escape, c.data.size(), got));
    EXPECT_EQ(got, c.data);
    if (c.shrinks) {
      EXPECT_LT(packed.size(), c.data.size() / 2);
    }
  }
}

}  // namespace
