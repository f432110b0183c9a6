// The system's secure seeds: fresh at every call, and the game's generator left alone.
#include "platform/secure_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "platform/random.h"

namespace {

TEST(SecureRandomSeed, DiffersFromCallToCallAndLeavesTheGeneratorAlone) {
  SeedRandom(3);
  RandomInt(9);
  const RandomState before = SaveRandomState();
  // Eight draws of 32 bits: two of them equal by chance at 2^-32 each, so at least seven
  // differ unless the source is broken (all alike, or a fixed sequence of few values).
  std::set<uint32_t> seeds;
  for (int i = 0; i < 8; ++i) seeds.insert(SecureRandomSeed());
  EXPECT_GE(seeds.size(), 7u);
  const RandomState after = SaveRandomState();
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

}  // namespace
