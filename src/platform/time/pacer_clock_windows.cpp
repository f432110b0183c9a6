// The frame clock on Windows: QueryPerformanceCounter, and a high-resolution waitable timer set
// to the deadline. Where the system has no high-resolution timer (before Windows 10 1803), a
// plain waitable timer sleeps to a little before the deadline and a short spin finishes.
#include <windows.h>

#include <cstdint>

#include "platform/time/pacer_clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// How early a plain waitable timer is set, in milliseconds (its wake-ups follow the system's
// timer tick, up to about 16 ms late at the default resolution; the pacer asks for 1 ms).
constexpr int64_t kPlainTimerMarginMs = 2;

struct FrameTimer {
  HANDLE handle = nullptr;
  bool highResolution = false;

  FrameTimer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    highResolution = handle != nullptr;
    if (!handle) handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    // Plain timers wake on the system's timer tick: ask for 1 ms ticks while the game runs.
    if (!highResolution) timeBeginPeriod(1);
  }
  ~FrameTimer() {
    if (!highResolution) timeEndPeriod(1);
    if (handle) CloseHandle(handle);
  }
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;
};

FrameTimer& Timer() {
  static FrameTimer timer;
  return timer;
}

uint64_t Frequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<uint64_t>(frequency.QuadPart);
}

uint64_t Counter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

// Sleeps the given number of 100 ns units on the frame timer; false if the timer failed.
bool WaitOnTimer(int64_t hundredNanos) {
  FrameTimer& timer = Timer();
  if (!timer.handle || hundredNanos <= 0) return false;
  LARGE_INTEGER due{};
  due.QuadPart = -hundredNanos;  // negative: relative to now
  if (!SetWaitableTimerEx(timer.handle, &due, 0, nullptr, nullptr, nullptr, 0)) return false;
  return WaitForSingleObject(timer.handle, INFINITE) == WAIT_OBJECT_0;
}

void SleepUntil(uint64_t deadline) {
  static const uint64_t frequency = Frequency();
  uint64_t now = Counter();
  if (now >= deadline) return;
  const int64_t left = static_cast<int64_t>((deadline - now) * 10'000'000 / frequency);
  if (Timer().highResolution && WaitOnTimer(left)) return;
  const int64_t margin = kPlainTimerMarginMs * 10'000;
  if (left > margin && !WaitOnTimer(left - margin)) {
    Sleep(static_cast<DWORD>((left - margin) / 10'000));  // no timer at all: a coarse sleep
  }
  // The short final spin.
  while (Counter() < deadline) {
    if (!SwitchToThread()) YieldProcessor();
  }
}

}  // namespace

PacerClock SystemPacerClock() {
  return PacerClock{
      Counter,
      Frequency(),
      [](int ms) { Sleep(static_cast<DWORD>(ms)); },
      [] {
        if (!SwitchToThread()) YieldProcessor();
      },
      SleepUntil,
  };
}
