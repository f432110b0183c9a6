// A secure random seed in the browser: getentropy, which Emscripten answers from
// crypto.getRandomValues.
#include <unistd.h>

#include "platform/secure_seed.h"

uint32_t SecureRandomSeed() {
  uint32_t seed = 0;
  if (getentropy(&seed, sizeof seed) != 0) return 0;  // every browser the page runs in has it
  return seed;
}
