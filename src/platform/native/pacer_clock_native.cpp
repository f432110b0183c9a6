// The desktop's frame clock: SDL's performance counter, SDL_Delay and a thread yield.
#include <SDL.h>

#include <thread>

#include "platform/pacer_clock.h"

PacerClock SystemPacerClock() {
  return PacerClock{
      [] { return static_cast<uint64_t>(SDL_GetPerformanceCounter()); },
      static_cast<uint64_t>(SDL_GetPerformanceFrequency()),
      [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); },
      [] { std::this_thread::yield(); },
  };
}
