// The platform's run flags: plain values, so that no platform file has to ask the lifecycle.
#include "platform/platform_state.h"

namespace {

struct RunState {
  bool started = false;
  int runs = 0;
  bool closed = false;
  std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now();
};

RunState& State() {
  static RunState state;
  return state;
}

}  // namespace

bool PlatformStarted() {
  return State().started;
}

void SetPlatformStarted(bool started) {
  if (started && !State().started) ++State().runs;
  State().started = started;
}

int PlatformRunCount() {
  return State().runs;
}

bool WindowClosed() {
  return State().closed;
}

void MarkWindowClosed() {
  State().closed = true;
}

void ClearWindowClosed() {
  State().closed = false;
}

std::chrono::steady_clock::time_point ClockStart() {
  return State().clockStart;
}

void RestartClock() {
  State().clockStart = std::chrono::steady_clock::now();
}
