// The game's random numbers: one MT19937 generator with its state in the open, so that a
// replay can start it exactly where a recorded game started it.
#include "platform/random.h"

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7fffffffu;

RandomState g_state = [] {
  RandomState s{};
  s.words[0] = 5489u;  // std::mt19937's default seed
  for (uint32_t i = 1; i < kRandomWords; ++i) {
    s.words[i] = 1812433253u * (s.words[i - 1] ^ (s.words[i - 1] >> 30)) + i;
  }
  s.next = kRandomWords;
  return s;
}();

void Renew(RandomState& s) {
  for (int i = 0; i < kRandomWords; ++i) {
    const uint32_t y = (s.words[i] & kUpper) | (s.words[(i + 1) % kRandomWords] & kLower);
    s.words[i] = s.words[(i + kShift) % kRandomWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  s.next = 0;
}

uint32_t NextWord() {
  if (g_state.next >= kRandomWords) Renew(g_state);
  uint32_t y = g_state.words[g_state.next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

int RandomInt(int n) {
  const uint32_t r = NextWord();
  // floor(r * (n + 1) / 2^32) in 64 bits; the shift floors for a negative n as well.
  return static_cast<int>((static_cast<int64_t>(r) * (static_cast<int64_t>(n) + 1)) >> 32);
}

void SeedRandom(uint32_t seed) {
  g_state.words[0] = seed;
  for (uint32_t i = 1; i < kRandomWords; ++i) {
    const uint32_t prev = g_state.words[i - 1];
    g_state.words[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  g_state.next = kRandomWords;
}

RandomState SaveRandomState() {
  return g_state;
}

void RestoreRandomState(const RandomState& state) {
  g_state = state;
  if (g_state.next > kRandomWords) g_state.next = kRandomWords;
}
