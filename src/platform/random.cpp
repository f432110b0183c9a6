// The game's random numbers: one MT19937 generator.
#include "platform/random.h"

#include <random>

namespace {

std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}

}  // namespace

int RandomInt(int n) {
  const uint32_t r = Generator()();
  // floor(r * (n + 1) / 2^32) in 64 bits; the shift floors for a negative n as well.
  return static_cast<int>((static_cast<int64_t>(r) * (static_cast<int64_t>(n) + 1)) >> 32);
}

void SeedRandom(uint32_t seed) {
  Generator().seed(seed);
}
