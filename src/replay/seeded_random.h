// The random generator's state as a seeding leaves it, computed apart from the game's generator.
#pragma once
#include <cstdint>

#include "platform/random.h"

// The state SeedRandom(seed) puts the generator in (std::mt19937(seed)'s), without touching the
// game's generator.
RandomState SeededRandomState(uint32_t seed);
