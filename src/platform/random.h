// The game's random numbers: MT19937, seeded from the clock when the platform starts and again
// at each stage's start.
#pragma once
#include <cstdint>

constexpr int kRandomWords = 624;

// The generator's whole state: MT19937's 624 words and the index of the next word to use
// (624: every word is used, the next draw renews them first).
struct RandomState {
  uint32_t words[kRandomWords];
  uint32_t next;
};

// A whole number from 0 to n inclusive: floor(r*(n+1)/2^32), r the next 32-bit output.
int RandomInt(int n);
// Restarts the generator as std::mt19937(seed) would.
void SeedRandom(uint32_t seed);
// The generator's whole state now, so that it can go on later exactly from here.
RandomState SaveRandomState();
// Puts the generator in a saved state; a next above 624 counts as 624.
void RestoreRandomState(const RandomState& state);
