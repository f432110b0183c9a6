// Every test program runs headless unless its environment names other SDL drivers.
#include "support/test_env.h"

namespace {
const bool kHeadless = [] {
  SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
  SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
  return true;
}();
}  // namespace
