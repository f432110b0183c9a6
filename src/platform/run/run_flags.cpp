// The platform's run flags: plain values, so that no platform file has to ask the lifecycle.
#include "platform/run/run_flags.h"

#include <atomic>

namespace {

struct RunState {
  bool started = false;
  int runs = 0;
  std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now();
};

// Set from a signal handler or the system's stop thread too, so a lock-free atomic outside the
// record.
std::atomic<int> g_closed = 0;
static_assert(std::atomic<int>::is_always_lock_free);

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
  return g_closed != 0;
}

void MarkWindowClosed() {
  g_closed = 1;
}

void ClearWindowClosed() {
  g_closed = 0;
}

std::chrono::steady_clock::time_point ClockStart() {
  return State().clockStart;
}

void RestartClock() {
  State().clockStart = std::chrono::steady_clock::now();
}
