// The frame clock on systems without a better sleep: SDL's performance counter, SDL_Delay to
// about a millisecond before the deadline, and a short spin of yields for the rest.
#include <SDL.h>

#include <cstdint>
#include <thread>

#include "platform/time/pacer_clock.h"

namespace {

// Milliseconds left to the spin; SDL_Delay may wake this much later than asked.
constexpr uint64_t kSpinMs = 1;

uint64_t Counter() {
  return static_cast<uint64_t>(SDL_GetPerformanceCounter());
}

void SleepUntil(uint64_t deadline) {
  const uint64_t perMs = static_cast<uint64_t>(SDL_GetPerformanceFrequency()) / 1000;
  uint64_t now = Counter();
  if (perMs > 0 && deadline > now + (kSpinMs + 1) * perMs) {
    SDL_Delay(static_cast<Uint32>((deadline - now) / perMs - kSpinMs));
    now = Counter();
  }
  while (now < deadline) {
    std::this_thread::yield();
    now = Counter();
  }
}

}  // namespace

PacerClock SystemPacerClock() {
  return PacerClock{
      Counter,
      static_cast<uint64_t>(SDL_GetPerformanceFrequency()),
      [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); },
      [] { std::this_thread::yield(); },
      SleepUntil,
  };
}
