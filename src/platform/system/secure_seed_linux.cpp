// A secure random seed on Linux: getrandom, the kernel's random source.
#include <sys/random.h>

#include <cerrno>
#include <random>

#include "platform/secure_seed.h"

uint32_t SecureRandomSeed() {
  uint32_t seed = 0;
  for (;;) {
    const ssize_t got = getrandom(&seed, sizeof seed, 0);
    if (got == static_cast<ssize_t>(sizeof seed)) return seed;
    if (got < 0 && errno != EINTR) break;  // a kernel without getrandom (before 3.17)
  }
  return std::random_device{}();  // the C++ library's source: /dev/urandom there
}
