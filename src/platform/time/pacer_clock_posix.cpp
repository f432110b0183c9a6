// The frame clock on POSIX systems: CLOCK_MONOTONIC in nanoseconds, and clock_nanosleep to an
// absolute deadline on the same clock, so that no time is lost between reading and sleeping.
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/time/pacer_clock.h"

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

uint64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

void SleepUntilNanos(uint64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / kNanosPerSecond);
  until.tv_nsec = static_cast<long>(deadline % kNanosPerSecond);
  // A signal ends the sleep early; the deadline stays the same, so sleep again.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

PacerClock SystemPacerClock() {
  return PacerClock{
      MonotonicNanos,
      kNanosPerSecond,
      [](int ms) { SleepUntilNanos(MonotonicNanos() + static_cast<uint64_t>(ms) * 1'000'000); },
      [] { sched_yield(); },
      SleepUntilNanos,
  };
}
