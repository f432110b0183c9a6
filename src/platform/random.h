// The game's random numbers: MT19937, seeded from the clock when the platform starts.
#pragma once
#include <cstdint>

// A whole number from 0 to n inclusive: floor(r*(n+1)/2^32), r the next 32-bit output.
int RandomInt(int n);
// Restarts the generator as std::mt19937(seed) would.
void SeedRandom(uint32_t seed);
