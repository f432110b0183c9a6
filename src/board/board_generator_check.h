// Whether a replay's generator state (format version 1, which holds the words themselves) can
// have come from seeding the game's generator and drawing from it, or was made by hand.
#pragma once
#include <cstdint>

#include "platform/random.h"

// The most renewals of the 624 words after the seeding that the check looks back through:
// 100,000, that is 62.4 million draws, far more than any session of the game makes.
constexpr uint32_t kMaxGeneratorRenewals = 100000;

// true when some seed s gives these draws: the state SeedRandom(s) leaves (next 624), or one
// that draws from it reach, with at most kMaxGeneratorRenewals renewals of the words since the
// seeding. Bits that no later draw reads are not looked at (the low 31 bits of word 0 once it is
// drawn or the words are due for renewal). false for every other state: all-zero words, words
// made by hand, a seeded state's words with a next below 624, and states past the bound. Costs
// at most about 62 million word steps (bench_board_generator_check), whatever the state.
bool GeneratorFromSomeSeed(const RandomState& state);
