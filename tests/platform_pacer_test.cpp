// The frame pacer against a simulated counter: exact 60 Hz, no drift, capped backlog.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/frame_pacer.h"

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
    };
  }
};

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
