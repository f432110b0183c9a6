// Frame pacing: deadlines at base + k/60 s, a sleep to each deadline, an early wake-up finished
// by yielding.
#include "platform/time/frame_pacer.h"

namespace {

constexpr uint64_t kFramesPerSecond = 60;

}  // namespace

uint64_t FramePacer::Deadline() const {
  // Computed from the frame count, not accumulated, so that rounding never drifts.
  const unsigned __int128 offset =
      static_cast<unsigned __int128>(frames_) * clock_.ticksPerSecond / kFramesPerSecond;
  return base_ + static_cast<uint64_t>(offset);
}

void FramePacer::WaitForNextFrame() {
  uint64_t now = clock_.now();
  if (!started_) {
    started_ = true;
    base_ = now;
    frames_ = 0;
    return;
  }
  ++frames_;
  const uint64_t deadline = Deadline();
  const uint64_t period = clock_.ticksPerSecond / kFramesPerSecond;
  if (now > deadline + kMaxBacklogFrames * period) {
    base_ = now;  // too far behind: start a new schedule from now
    frames_ = 0;
    return;
  }
  if (clock_.sleepUntil) {
    while (now < deadline) {
      // One precise sleep does it; a wake-up well short of the deadline sleeps again.
      if (deadline - now > clock_.ticksPerSecond / 1000) {
        clock_.sleepUntil(deadline);
      } else {
        clock_.yield();
      }
      now = clock_.now();
    }
    return;
  }
  while (now < deadline) {
    const uint64_t leftMs = (deadline - now) * 1000 / clock_.ticksPerSecond;
    if (leftMs > static_cast<uint64_t>(kSleepMarginMs)) {
      clock_.sleepMs(static_cast<int>(leftMs) - kSleepMarginMs);
    } else {
      clock_.yield();
    }
    now = clock_.now();
  }
}
