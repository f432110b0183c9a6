// RandomInt: pinned values for a fixed seed, the scaling formula at its limits, the generator
// against std::mt19937, and saving and restoring its whole state.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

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

TEST(RandomInt, DrawsAsStdMt19937AcrossManyRenewals) {
  for (uint32_t seed : {0u, 1u, 5489u, 4294967295u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 5000; ++i) RandomInt(0);  // one draw each, whatever n is
    reference.discard(5000);
    for (int i = 0; i < 5000; ++i) {
      ASSERT_EQ(static_cast<uint32_t>(RandomInt(2147483647)), reference() >> 1);
    }
  }
}

TEST(RandomInt, ARestoredStateGoesOnExactlyAsTheSavedOne) {
  // Saved at the start, in the middle of the words and right at a renewal.
  for (int drawsBefore : {0, 100, 624, 1248}) {
    SCOPED_TRACE(drawsBefore);
    SeedRandom(99);
    for (int i = 0; i < drawsBefore; ++i) RandomInt(10);
    const RandomState saved = SaveRandomState();
    std::vector<int> first;
    first.reserve(1500);
    for (int i = 0; i < 1500; ++i) first.push_back(RandomInt(1000000));
    SeedRandom(12345);  // anything in between
    RestoreRandomState(saved);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(RandomInt(1000000), first[i]) << i;
  }
  RandomState odd = SaveRandomState();
  odd.next = 100000;  // past the words: the next draw renews them
  RestoreRandomState(odd);
  EXPECT_EQ(SaveRandomState().next, static_cast<uint32_t>(kRandomWords));
}

}  // namespace
