// The frame pacer against simulated counters (exact 60 Hz, no drift, capped backlog) and on the
// system's own clock.
#include "platform/time/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/time/pacer_clock.h"

namespace {

// A fake counter at 10 MHz; sleeping oversleeps like SDL_Delay can, yielding costs 50 us.
struct FakeTime {
  static constexpr uint64_t kHz = 10'000'000;
  uint64_t now = 1'000'000;
  uint64_t oversleepTicks = 15'000;  // 1.5 ms
  int sleeps = 0;
  int yields = 0;

  PacerClock Clock() {
    return PacerClock{
        [this] { return now; },
        kHz,
        [this](int ms) {
          ++sleeps;
          now += static_cast<uint64_t>(ms) * kHz / 1000 + oversleepTicks;
        },
        [this] {
          ++yields;
          now += 500;
        },
        nullptr,  // no deadline sleep: sleepMs and yield, as a browser build may have
    };
  }
};

// A fake counter whose absolute-deadline sleep wakes `wakeOffset` ticks from the deadline
// (negative: early, as a coarse timer may; positive: late, as a loaded system does).
struct FakeDeadlineTime {
  static constexpr uint64_t kHz = 10'000'000;
  uint64_t now = 1'000'000;
  int64_t wakeOffset = 0;
  int sleeps = 0;
  int yields = 0;
  int coarseSleeps = 0;

  PacerClock Clock() {
    PacerClock clock{
        [this] { return now; },
        kHz,
        [this](int) { ++coarseSleeps; },
        [this] {
          ++yields;
          now += 500;
        },
        [this](uint64_t deadline) {
          ++sleeps;
          now = std::max(now, static_cast<uint64_t>(static_cast<int64_t>(deadline) + wakeOffset));
        },
    };
    return clock;
  }
};

// Sleeping to the deadline: each frame starts at its deadline on a grid that never drifts,
// with one sleep per frame, a few yields only after an early wake-up, no coarse sleeps.
TEST(FramePacer, SleepsToEachDeadlineWithoutDriftOverAHundredThousandFrames) {
  struct Case {
    int64_t wakeOffset;  // ticks
    uint64_t lateBound;  // ticks a frame may start after its deadline
  } const cases[] = {{0, 1}, {-3'000, 1'000}, {2'000, 2'001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wakeOffset);
    FakeDeadlineTime time;
    time.wakeOffset = c.wakeOffset;
    FramePacer pacer(time.Clock());
    pacer.WaitForNextFrame();
    const uint64_t start = time.now;
    const int frames = 100'000;
    for (int i = 1; i <= frames; ++i) {
      time.now += 30'000;  // 3 ms of work per frame
      pacer.WaitForNextFrame();
      const uint64_t deadline = start + static_cast<uint64_t>(i) * FakeDeadlineTime::kHz / 60;
      ASSERT_GE(time.now, deadline) << "frame " << i;
      ASSERT_LT(time.now, deadline + c.lateBound) << "frame " << i;
    }
    EXPECT_EQ(time.sleeps, frames);
    EXPECT_EQ(time.coarseSleeps, 0);
    if (c.wakeOffset >= 0) {
      EXPECT_EQ(time.yields, 0);
    } else {
      EXPECT_LE(time.yields, frames * 7);  // 0.3 ms early, 50 us yields
    }
  }
}

TEST(FramePacer, DeadlineSleepRestartsTheScheduleAfterAStall) {
  FakeDeadlineTime time;
  FramePacer pacer(time.Clock());
  pacer.WaitForNextFrame();
  for (int i = 0; i < 10; ++i) pacer.WaitForNextFrame();

  time.now += FakeDeadlineTime::kHz / 2;  // half a second without a frame
  const uint64_t resumed = time.now;
  const int sleepsBefore = time.sleeps;
  pacer.WaitForNextFrame();  // no catch-up burst: at once, on a new schedule
  EXPECT_EQ(time.now, resumed);
  EXPECT_EQ(time.sleeps, sleepsBefore);
  for (int i = 1; i <= 3; ++i) {
    pacer.WaitForNextFrame();
    EXPECT_EQ(time.now, resumed + static_cast<uint64_t>(i) * FakeDeadlineTime::kHz / 60);
  }
}

// The system's own clock: every frame starts at or after its deadline, 60 to a second.
TEST(FramePacer, SystemClockReachesEachDeadline) {
  PacerClock clock = SystemPacerClock();
  ASSERT_TRUE(clock.sleepUntil);
  const auto now = clock.now;
  const uint64_t hz = clock.ticksPerSecond;
  FramePacer pacer(std::move(clock));
  const uint64_t start = now();  // at or before the schedule's start
  pacer.WaitForNextFrame();
  for (int i = 1; i <= 12; ++i) {
    pacer.WaitForNextFrame();
    // A stall on a loaded machine restarts the schedule later, never earlier.
    EXPECT_GE(now(), start + static_cast<uint64_t>(i) * hz / 60) << "frame " << i;
  }
}

TEST(FramePacer, HoldsSixtyFramesPerSecondWithoutDrift) {
  FakeTime time;
  FramePacer pacer(time.Clock());
  pacer.WaitForNextFrame();  // starts the schedule
  const uint64_t start = time.now;
  const int frames = 60 * 600;  // ten minutes
  for (int i = 1; i <= frames; ++i) {
    time.now += 20'000;  // 2 ms of work per frame
    pacer.WaitForNextFrame();
    const uint64_t deadline = start + static_cast<uint64_t>(i) * FakeTime::kHz / 60;
    ASSERT_GE(time.now, deadline) << "frame " << i;
    ASSERT_LT(time.now, deadline + 1000) << "frame " << i;  // within 0.1 ms
  }
  // Sleeping did most of the waiting; the oversleep never pushed a frame late.
  EXPECT_GE(time.sleeps, frames);
}

TEST(FramePacer, CatchesUpShortDelaysAndRestartsAfterAStall) {
  FakeTime time;
  FramePacer pacer(time.Clock());
  pacer.WaitForNextFrame();
  const uint64_t start = time.now;
  const uint64_t period = FakeTime::kHz / 60;

  // One slow frame (1.5 periods of work): the next frames run early to get back on time.
  time.now += period * 3 / 2;
  pacer.WaitForNextFrame();
  EXPECT_EQ(time.now, start + period * 3 / 2);  // late already: no wait
  pacer.WaitForNextFrame();
  EXPECT_GE(time.now, start + 2 * period);
  EXPECT_LT(time.now, start + 2 * period + 1000);

  // A long stall (a second): no burst of catch-up frames, the schedule restarts from now.
  time.now += FakeTime::kHz;
  const uint64_t resumed = time.now;
  pacer.WaitForNextFrame();
  EXPECT_EQ(time.now, resumed);
  pacer.WaitForNextFrame();
  EXPECT_GE(time.now, resumed + period);
  EXPECT_LT(time.now, resumed + period + 1000);
}

TEST(FramePacer, PacesEvenWhenPresentingTakesNoTime) {
  // With no vsync to wait on (dummy drivers, or a 144 Hz display), 600 frames still take
  // ten seconds.
  FakeTime time;
  time.oversleepTicks = 0;
  FramePacer pacer(time.Clock());
  pacer.WaitForNextFrame();
  const uint64_t start = time.now;
  for (int i = 0; i < 600; ++i) pacer.WaitForNextFrame();
  EXPECT_GE(time.now - start, 10 * FakeTime::kHz);
  EXPECT_LT(time.now - start, 10 * FakeTime::kHz + 1000);
}

}  // namespace
