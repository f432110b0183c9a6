// The millisecond clock and waits: real time, or the virtual clock in scripted mode.
#include "platform/clock.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/run/run_flags.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"

namespace {

// True if a quit request is waiting in the event queue (left there for PumpMessages).
bool QuitPending() {
  if (WindowClosed()) return true;
  if (!PlatformStarted() || IsScriptedMode()) return false;
  SDL_PumpEvents();
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

}  // namespace

int NowMillis() {
  if (IsScriptedMode()) return ScriptNowMillis();
  const auto elapsed = std::chrono::steady_clock::now() - ClockStart();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int WaitMillis(int ms) {
  if (IsScriptedMode()) {
    // Virtual time: the wait is over at once, and the clock always moves on, so that a
    // loop waiting for the clock ends even after the window has closed.
    ScriptAdvanceMillis(ms);
    return 0;
  }
  const int start = NowMillis();
  while (NowMillis() - start < ms) {
    if (QuitPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}
