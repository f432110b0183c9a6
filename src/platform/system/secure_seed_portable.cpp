// A secure random seed where no system call is named: the C++ library's random device.
#include <random>

#include "platform/secure_seed.h"

uint32_t SecureRandomSeed() {
  return std::random_device{}();
}
