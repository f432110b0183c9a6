// The real SDL platform headless: window, screen mode, presentation, pacing, quit and focus
// handling under the dummy driver (video_drivers_test runs them under offscreen and Xvfb).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "drawing/backbuffer.h"
#include "platform/clock.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/sound/sound_device.h"
#include "platform/video.h"
#include "support/push_key.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

void PushWindowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  SDL_PushEvent(&event);
}

void PushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless unless a run under another driver says otherwise.
    SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
    SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
    SetWindowTitle("Now loading...");
    ChangeWindowMode(1);
    SetScreenMode(640, 480, 32, 60);
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  }
  void TearDown() override { PlatformEnd(); }
};

TEST_F(RealWindow, OpensAt640x480WithTheRequestedTitle) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Now loading...");
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
  SetWindowTitle("Kessaria");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Kessaria");
  int w = 0, h = 0, bits = 0;
  EXPECT_EQ(GetScreenMode(&w, &h, &bits), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(bits, 32);
  // The audio drivers used headless (dummy, disk) give a working mixer.
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  if (audio && (std::string(audio) == "dummy" || std::string(audio) == "disk")) {
    EXPECT_TRUE(AudioOpened());
  }
}

TEST_F(RealWindow, ScreenModeAcceptsOnly640x480At16Or32Bits) {
  struct Case {
    int w, h, bits;
    bool ok;
  };
  const Case cases[] = {{640, 480, 16, true},
                        {640, 480, 32, true},
                        {800, 600, 32, false},
                        {640, 480, 8, false},
                        {640, 480, 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.bits);
    EXPECT_EQ(SetScreenMode(c.w, c.h, c.bits, 60) == 0, c.ok);
  }
  int w = 0, h = 0, bits = 0;
  GetScreenMode(&w, &h, &bits);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(bits, 32);  // the last accepted request
}

TEST_F(RealWindow, FlipScreenKeepsSixtyFramesPerSecond) {
  BackBufferPixels()[0] = 0xFFFF0000u;
  const auto start = Clock::now();
  FlipScreen();  // starts the schedule
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(FlipScreen(), 0);
    ASSERT_EQ(PumpMessages(), 0);
  }
  const double seconds = SecondsSince(start);
  EXPECT_GE(seconds, 0.499);  // 30 frames after the first at 60 Hz: 0.5 s
  EXPECT_LT(seconds, 2.0);
}

TEST_F(RealWindow, QuitEndsWaitsAndIsReportedFromThenOn) {
  EXPECT_EQ(PumpMessages(), 0);
  PushQuit();
  const auto start = Clock::now();
  WaitMillis(5000);
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PumpMessages(), -1);
}

TEST_F(RealWindow, WindowCloseCountsAsQuit) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(PumpMessages(), -1);
}

TEST_F(RealWindow, F11TogglesFullScreenAndStaysOutOfTheKeyboard) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11);
  PumpMessages();
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(IsKeyDown(87), 0);
  PushKey(SDL_KEYUP, SDL_SCANCODE_F11);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11);
  PumpMessages();
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
}

int g_switches = 0;
void CountSwitch() {
  ++g_switches;
}

// A switch is written at once (a page never ends the way a program does): the handler hears of
// each F10, and the last settings already hold the new mode when it does.
TEST_F(RealWindow, F10SwitchesScalingAndTellsTheHandler) {
  VideoSettings before;
  ASSERT_TRUE(LastVideoSettings(before));
  g_switches = 0;
  SetScalingSwitchedHandler(CountSwitch);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F10);
  PumpMessages();
  VideoSettings after;
  ASSERT_TRUE(LastVideoSettings(after));
  EXPECT_EQ(g_switches, 1);
  EXPECT_NE(after.scaling, before.scaling);
  SetScalingSwitchedHandler(nullptr);
  PushKey(SDL_KEYUP, SDL_SCANCODE_F10);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F10);
  PumpMessages();
  EXPECT_EQ(g_switches, 1);
  ASSERT_TRUE(LastVideoSettings(after));
  EXPECT_EQ(after.scaling, before.scaling);
}

TEST_F(RealWindow, EndsAndStartsAgain) {
  PushQuit();
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PlatformEnd(), 0);
  ASSERT_EQ(PlatformInit(), 0);
  EXPECT_EQ(PumpMessages(), 0);  // a new run starts with an open window
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError) {
  SetTestEnv("SDL_VIDEODRIVER", "dummy", true);  // as under CTest, also when run by hand
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      ShowMessageBox(
          "hisc.sav "
          "\xe3\x81\x8c\xe5\xa3\x8a\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x99"),
      0);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "hisc.sav "
      "\xe3\x81\x8c\xe5\xa3\x8a\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x99\n");
}

// Focus handling waits for real time, so it runs under the dummy driver only (a window
// manager under X11 may give focus back on its own).
class Focus : public RealWindow {};

TEST_F(Focus, InactiveWindowWaitsUntilActiveAgain) {
  struct Case {
    Uint8 leave, back;
  };
  const Case cases[] = {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}};
  for (const Case& c : cases) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
    PushWindowEvent(c.leave);
    // Timed from before the thread starts: on a busy machine the thread may run first.
    const auto start = Clock::now();
    std::thread later([&c] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      PushWindowEvent(c.back);
    });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_GE(SecondsSince(start), 0.15);
    later.join();
    if (c.leave == SDL_WINDOWEVENT_FOCUS_LOST) {
      EXPECT_EQ(IsKeyDown(44), 0);  // released when the focus went
    }
    PushKey(SDL_KEYUP, SDL_SCANCODE_Z);
    PumpMessages();
  }
}

TEST_F(Focus, ClosingAnInactiveWindowEndsTheWait) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PushQuit();
  });
  EXPECT_EQ(PumpMessages(), -1);
  later.join();
}

}  // namespace
