// A secure random seed where no system call is named: the C++ library's random device.
#include <random>

#include "platform/random.h"

uint32_t SecureRandomSeed() {
  return std::random_device{}();
}
