// A secure random seed on Windows: BCryptGenRandom with the system's preferred generator.
// clang-format off
#include <windows.h>  // before bcrypt.h, which uses its types
#include <bcrypt.h>
// clang-format on

#include "platform/secure_seed.h"

uint32_t SecureRandomSeed() {
  uint32_t seed = 0;
  BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);  // fails only on bad arguments
  return seed;
}
