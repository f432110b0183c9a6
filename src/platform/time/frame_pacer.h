// Keeps frames at exactly 60 per second on a precise counter, whatever the display does.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

// The time source and the ways of waiting that the pacer uses.
struct PacerClock {
  std::function<uint64_t()> now;        // counter ticks
  uint64_t ticksPerSecond = 1;          // counter frequency
  std::function<void(int ms)> sleepMs;  // coarse sleep (may oversleep)
  std::function<void()> yield;          // a short pause while finishing precisely
  // Sleeps until the counter reaches the given value (may wake a little early or late). When
  // set, the pacer uses it instead of sleepMs and finishes an early wake-up with yield.
  std::function<void(uint64_t deadline)> sleepUntil;
};

class FramePacer {
 public:
  // Frames behind the deadline that are caught up; a larger stall restarts the schedule.
  static constexpr int kMaxBacklogFrames = 2;
  // Whole milliseconds left unslept before a deadline, finished by yielding (only for a
  // clock without sleepUntil).
  static constexpr int kSleepMarginMs = 2;

  explicit FramePacer(PacerClock clock) : clock_(std::move(clock)) {}
  // Returns at the next frame's deadline (at once for the first frame, or after a stall).
  void WaitForNextFrame();
  // Forgets the schedule; the next call starts a new one.
  void Reset() { started_ = false; }

 private:
  uint64_t Deadline() const;

  PacerClock clock_;
  bool started_ = false;
  uint64_t base_ = 0;    // counter value at frame 0 of the schedule
  uint64_t frames_ = 0;  // frames since base_
};
