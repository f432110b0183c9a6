// Generator states in version 1 replays: those of a seeding and of the draws after it pass,
// states no seeding reaches (all zero, made by hand, changed in a bit that counts, past the
// bound) do not.
#include "board/board_generator_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/random.h"

namespace {

// The platform's generator: seeded, then draws made.
RandomState After(uint32_t seed, uint64_t draws) {
  SeedRandom(seed);
  for (uint64_t i = 0; i < draws; ++i) RandomInt(1);
  return SaveRandomState();
}

TEST(GeneratorCheck, StatesOfASeedingAndItsDrawsPassAndOthersDoNot) {
  const struct {
    const char* name;
    std::function<RandomState()> state;
    bool passes;
  } cases[] = {
      {"seeded with 0", [] { return After(0, 0); }, true},
      {"seeded with 5489", [] { return After(5489, 0); }, true},
      {"seeded with 2^31", [] { return After(0x80000000u, 0); }, true},
      {"seeded with 2^32 - 1", [] { return After(0xFFFFFFFFu, 0); }, true},
      {"one draw on", [] { return After(7, 1); }, true},
      {"623 draws on", [] { return After(7, 623); }, true},
      {"624 draws on (due for a renewal)", [] { return After(7, 624); }, true},
      {"5000 draws on", [] { return After(12345, 5000); }, true},
      {"2,000,000 draws on", [] { return After(99, 2000000); }, true},
      // Next 0 draws the words from the first: the same draws as at 624 before the renewal.
      {"renewed, next 0",
       [] {
         RandomState s = After(3, 625);
         s.next = 0;
         return s;
       },
       true},
      // Word 0 drawn: the next renewal reads its upper bit only.
      {"word 0 drawn, its low bits changed",
       [] {
         RandomState s = After(3, 2000);
         s.words[0] ^= 0x7fffffffu;
         return s;
       },
       true},
      {"all zero, next 624", [] { return RandomState{}; }, false},
      {"all zero, next 5",
       [] {
         RandomState s{};
         s.next = 5;
         return s;
       },
       false},
      {"made by hand",
       [] {
         RandomState s{};
         for (uint32_t i = 0; i < kRandomWords; ++i) s.words[i] = 0x9e3779b9u * (i + 1);
         s.next = 7;
         return s;
       },
       false},
      // No seeding draws its own words: the first draw renews them.
      {"a seeding's words, next 5",
       [] {
         RandomState s = After(11, 0);
         s.next = 5;
         return s;
       },
       false},
      {"a seeding's words, one bit of word 300",
       [] {
         RandomState s = After(11, 0);
         s.words[300] ^= 1u << 17;
         return s;
       },
       false},
      {"a seeding's words, the upper bit of word 0",
       [] {
         RandomState s = After(11, 0);
         s.words[0] ^= 0x80000000u;
         return s;
       },
       false},
      {"5000 draws on, one bit of a word still to be drawn",
       [] {
         RandomState s = After(12345, 5000);
         s.words[600] ^= 1u;
         return s;
       },
       false},
      {"renewed, next 0, word 0's low bits changed (it is still to be drawn)",
       [] {
         RandomState s = After(3, 625);
         s.next = 0;
         s.words[0] ^= 1u;
         return s;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GeneratorFromSomeSeed(c.state()), c.passes);
  }
}

TEST(GeneratorCheck, LooksBackAsFarAsTheBoundAndNoFurther) {
  // Every word drawn after kMaxGeneratorRenewals renewals: the last state within the bound.
  RandomState s = After(2027, uint64_t{kRandomWords} * kMaxGeneratorRenewals);
  ASSERT_EQ(s.next, uint32_t{kRandomWords});
  EXPECT_TRUE(GeneratorFromSomeSeed(s));
  RestoreRandomState(s);
  RandomInt(1);  // one renewal more
  EXPECT_FALSE(GeneratorFromSomeSeed(SaveRandomState()));
}

}  // namespace
