// The state a seeding leaves: MT19937's initialisation recurrence, with every word still unused.
#include "replay/seeded_random.h"

RandomState SeededRandomState(uint32_t seed) {
  RandomState s{};
  s.words[0] = seed;
  for (uint32_t i = 1; i < kRandomWords; ++i) {
    const uint32_t prev = s.words[i - 1];
    s.words[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  s.next = kRandomWords;
  return s;
}
