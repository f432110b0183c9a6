// RandomInt: pinned values for a fixed seed, and the scaling formula at its limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/random.h"

namespace {

TEST(RandomInt, KnownValuesForSeedOne) {
  // std::mt19937(1) starts 1791095845, 4282876139, 3093770124, 4005303368, 491263, ...
  SeedRandom(1);
  EXPECT_EQ(RandomInt(2147483647), 1791095845 / 2);
  const int expected[] = {99, 72, 93, 0};  // floor(r * 100 / 2^32) of the next four
  for (int value : expected) EXPECT_EQ(RandomInt(99), value);
}

TEST(RandomInt, ScalesEachDrawByNPlusOne) {
  // One draw per call, whatever n is, scaled as floor(r * (n + 1) / 2^32).
  struct Case {
    int n;
    uint32_t (*expected)(uint32_t r);
  };
  const Case cases[] = {
      {0, [](uint32_t) -> uint32_t { return 0; }},
      {31, [](uint32_t r) -> uint32_t { return r >> 27; }},
      {2147483647, [](uint32_t r) -> uint32_t { return r >> 1; }},
      {2, [](uint32_t r) -> uint32_t { return static_cast<uint32_t>((uint64_t{r} * 3) >> 32); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    SeedRandom(12345);
    std::mt19937 reference(12345);
    for (int i = 0; i < 2000; ++i) {
      const uint32_t r = reference();
      ASSERT_EQ(static_cast<uint32_t>(RandomInt(c.n)), c.expected(r));
    }
  }
}

TEST(RandomInt, ReseedingRestartsTheSequence) {
  SeedRandom(777);
  const int a = RandomInt(1000000), b = RandomInt(1000000);
  SeedRandom(777);
  EXPECT_EQ(RandomInt(1000000), a);
  EXPECT_EQ(RandomInt(1000000), b);
}

}  // namespace
