// Scripted headless mode: per-frame input, virtual clock, screen mode results, the call log,
// drawing records and the presented frame.
#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawing/backbuffer.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/resource_file.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "support/png_files.h"
#include "support/test_env.h"

namespace {

// TearDown also runs after a failed ASSERT, so a broken test does not leave scripted mode on for
// the next one. The platform is ended while scripted mode is still active. Some tests have already
// called PlatformEnd themselves, so a second call must do no harm.
class ScriptedTest : public ::testing::Test {
 protected:
  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }
};

TEST_F(ScriptedTest, InputFollowsTheScriptFrameByFrame) {
  ScriptedConfig config;
  std::vector<int> asked;
  // The script is a function of the frame number and records each request, which lets the end of
  // the test check how often it was asked.
  config.input = [&asked](int frame) {
    asked.push_back(frame);
    ScriptInput in;
    in.keys[KEY_Z] = frame == 1 ? 1 : 0;
    // The pads array counts from 0 while ReadPad counts from 1, so pads[1] is what ReadPad(2)
    // returns.
    in.pads[1] = frame == 2 ? kPadLeft | kPadButton0 : 0;
    in.closeWindow = frame == 3;
    return in;
  };
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);

  struct Seen {
    int z, pad2, pump;
  };
  // One row per frame: key Z on frame 1, the second pad on frame 2, and the close request on frame
  // 3, which PumpMessages reports as -1.
  const Seen expected[] = {{0, 0, 0}, {1, 0, 0}, {0, kPadLeft | kPadButton0, 0}, {0, 0, -1}};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(ScriptFrame(), frame);
    unsigned char keys[256];
    ReadKeyboard(keys);
    EXPECT_EQ(keys[KEY_Z], expected[frame].z);
    EXPECT_EQ(IsKeyDown(KEY_Z), expected[frame].z);
    EXPECT_EQ(ReadPad(2), expected[frame].pad2);
    EXPECT_EQ(ReadPad(1), 0);
    EXPECT_EQ(PumpMessages(), expected[frame].pump);
    FlipScreen();
  }
  // The window stays closed, and the script was asked once per frame.
  EXPECT_EQ(PumpMessages(), -1);
  // Five requests for four flips: the last flip moves on to frame 4. The several input calls
  // within a frame share a single answer from the script, and frame 4 no longer asks to close, yet
  // the window stays closed.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ScriptedTest, VirtualClockAdvancesBySixtiethsAndWaits) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  EXPECT_EQ(NowMillis(), 0);
  // The time is the frame count * 1000 / 60 rounded down, worked out from the total and not summed
  // from rounded steps: frame 4 gives 66, and frame 6 gives 100 where six steps of 16 would give
  // 96.
  const int expected[] = {16, 33, 50, 66, 83, 100};
  for (int ms : expected) {
    FlipScreen();
    EXPECT_EQ(NowMillis(), ms);
  }
  for (int i = 0; i < 54; ++i) FlipScreen();
  EXPECT_EQ(NowMillis(), 1000);  // 60 frames are exactly one second
  WaitMillis(250);
  EXPECT_EQ(NowMillis(), 1250);
  // Zero and negative waits leave the clock where it is; it does not run backwards.
  WaitMillis(0);
  WaitMillis(-5);
  EXPECT_EQ(NowMillis(), 1250);
}

TEST_F(ScriptedTest, OnFlipSeesEachFrameAndCanCloseTheWindow) {
  ScriptedConfig config;
  std::vector<int> flipped;
  config.onFlip = [&flipped](int frame) {
    flipped.push_back(frame);
    // Returning false closes the window, so the flip of frame 2 is the last one and the loop ends
    // with frame 3 as the current frame.
    return frame < 2;
  };
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);
  int frames = 0;
  // The limit of 100 keeps the test from hanging if the window does not close.
  while (PumpMessages() == 0 && frames < 100) {
    FlipScreen();
    ++frames;
  }
  EXPECT_EQ(flipped, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ScriptFrame(), 3);
}

TEST_F(ScriptedTest, RandomUsesTheConfiguredSeed) {
  ScriptedConfig config;
  config.seed = 1;
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);
  // The draw divided by 2^32 is about 0.417, which lands on 41 when spread over the 100 values 0
  // to 99. Taking the remainder by 100 would give 45, so this also pins how the draw is mapped to
  // the range.
  EXPECT_EQ(RandomInt(99), 41);  // std::mt19937(1) starts 1791095845
}

TEST_F(ScriptedTest, ScreenModeResults) {
  struct Case {
    int init, width, mode16, mode32;
    int got16, got32, bitsAfter;
  };
  const Case cases[] = {
      {0, 640, 0, 0, 0, 0, 32},      // everything accepted; last request was 32 bits
      {0, 800, 0, -1, 0, -1, 16},    // the 16-bit fallback works
      {0, 800, -1, -1, -1, -1, 32},  // nothing works: the reported mode stays as it was
  };
  for (const Case& c : cases) {
    ScriptedConfig config;
    config.initResult = c.init;
    config.screenWidth = c.width;
    config.setMode16Result = c.mode16;
    config.setMode32Result = c.mode32;
    EnableScriptedMode(config);
    // This succeeds even in the rows where the 32-bit mode is set to fail, because the configured
    // results count only after PlatformInit.
    EXPECT_EQ(SetScreenMode(640, 480, 32, 60), 0);  // before init: recorded only
    ASSERT_EQ(PlatformInit(), 0);
    int w = 0, h = 0, bits = 0;
    GetScreenMode(&w, &h, &bits);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, 480);
    // The order of the two requests matters: bitsAfter is the depth of the last one accepted. In
    // the second row 16 bits is accepted and 32 refused, so the mode stays at 16.
    EXPECT_EQ(SetScreenMode(640, 480, 16, 60), c.got16);
    EXPECT_EQ(SetScreenMode(640, 480, 32, 60), c.got32);
    // A size other than 640x480 is refused whatever the row configures.
    EXPECT_NE(SetScreenMode(1024, 768, 32, 60), 0);
    GetScreenMode(&w, &h, &bits);
    if (c.got16 == 0 || c.got32 == 0) {
      EXPECT_EQ(w, 640);
      EXPECT_EQ(bits, c.bitsAfter);
    } else {
      // With both requests refused, the width stays at the configured 800.
      EXPECT_EQ(w, c.width);
    }
    // The platform is ended in each pass so that the next row starts from its own configuration.
    PlatformEnd();
  }
}

TEST_F(ScriptedTest, FailedInitIsReportedAndEndIsStillSafe) {
  ScriptedConfig config;
  config.initResult = -1;
  EnableScriptedMode(config);
  EXPECT_EQ(PlatformInit(), -1);
  EXPECT_EQ(PlatformEnd(), 0);
  // Both calls are logged even though the start failed.
  EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"PlatformInit", "PlatformEnd"}));
}

TEST_F(ScriptedTest, LogsStartUpSoundMusicAndMessages) {
  // This source file serves as the sound and music file because it is sure to exist and be
  // readable.
  const std::string wav = KESSARIA_SOURCE_DIR "/tests/platform/scripted_test.cpp";
  EnableScriptedMode(ScriptedConfig{});
  SetLogOutput(0);
  SetWindowTitle("Now loading...");
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  UseArchives(1);
  SetWindowIcon(102);
  ASSERT_EQ(PlatformInit(), 0);
  int w, h, b;
  GetScreenMode(&w, &h, &b);
  SetDrawTarget(kDrawTargetBack);
  SetArchiveExtension("rsf");
  // Any readable file stands for a sound: nothing is decoded in scripted mode.
  const int sound = LoadSound(wav.c_str(), 3);
  EXPECT_GE(sound, 0);
  EXPECT_EQ(LoadSound(wav.c_str(), 3), sound);  // still held: the same handle
  // The second argument is part of what identifies a held sound: the same file with 2 instead of 3
  // gets its own handle.
  EXPECT_NE(LoadSound(wav.c_str(), 2), sound);
  EXPECT_EQ(LoadSound("res/se/missing.wav", 3), -1);
  SetSoundVolume(300, sound);
  StartSound(sound, 1, 1);
  StartSound(-1, 1, 1);
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(StartMusic(wav.c_str(), 3), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  // A failed start still ends the music that was playing, as the next check shows.
  EXPECT_EQ(StartMusic("res/bgm/missing.mp3", 3), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
  StartMusic(wav.c_str(), 3);
  HaltMusic();
  EXPECT_EQ(IsMusicPlaying(), 0);
  ShowMessageBox("hisc.sav: \xe8\xaa\xad\xe3\x82\x81\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93");
  PlatformEnd();

  // Calls are logged in order, including those before PlatformInit and those that fail. A valid
  // sound handle appears as its file path, which keeps the log free of handle numbers, while -1 is
  // logged as it is. IsMusicPlaying leaves no line.
  const std::vector<std::string> expected = {
      "SetLogOutput 0",
      "SetWindowTitle Now loading...",
      "ChangeWindowMode 1",
      "SetScreenMode 640 480 32 60",
      "UseArchives 1",
      "SetWindowIcon 102",
      "PlatformInit",
      "GetScreenMode",
      "SetDrawTarget -2",
      "SetArchiveExtension rsf",
      "LoadSound " + wav + " 3",
      "LoadSound " + wav + " 3",
      "LoadSound " + wav + " 2",
      "LoadSound res/se/missing.wav 3",
      "SetSoundVolume 300 " + wav,
      "StartSound " + wav,
      "StartSound -1",
      "StartMusic " + wav + " 3",
      "StartMusic res/bgm/missing.mp3 3",
      "StartMusic " + wav + " 3",
      "HaltMusic",
      "MessageBox hisc.sav: \xe8\xaa\xad\xe3\x82\x81\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93",
      "PlatformEnd",
  };
  EXPECT_EQ(ScriptLog(), expected);
}

TEST_F(ScriptedTest, ScreenModeChangeFreesImagesWithoutAnExtraLogLine) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  // A frame has to be presented first, since the image loaded below is made from the presented
  // frame.
  FlipScreen();
  const TempFolder dir("kessaria_scripted_");
  const std::string png = (dir / "mode-change.png").string();
  ASSERT_TRUE(SavePresentedPng(png.c_str()));
  const int image = LoadImage(png.c_str());
  ASSERT_GE(image, 0);
  ASSERT_EQ(LoadImage(png.c_str()), image);  // held: the same handle
  // Emptying the log here leaves only what the mode change itself writes, so a line for the freed
  // images would show up.
  ClearScriptLog();
  ASSERT_EQ(SetScreenMode(640, 480, 16, 60), 0);
  EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"SetScreenMode 640 480 16 60"}));
  EXPECT_NE(LoadImage(png.c_str()), image);  // released with the old mode: loaded anew
}

TEST_F(ScriptedTest, RecordsClearAndFlipAndKeepsThePresentedFrame) {
  ScriptedConfig config;
  config.logDrawCalls = true;
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);
  BackBufferPixels()[0] = 0xFF123456u;
  FlipScreen();
  ClearScreen();
  // Clearing touches the buffer being drawn, not the copy of the last presented frame; the drawn
  // buffer is now opaque black.
  EXPECT_EQ(PresentedPixels()[0], 0xFF123456u);
  EXPECT_EQ(FramebufferPixels()[0], 0xFF000000u);
  // Only the flip and the clear are recorded; writing a pixel straight into the back buffer leaves
  // no record.
  ASSERT_EQ(ScriptDrawCalls().size(), 2u);
  EXPECT_EQ(ScriptDrawCalls()[0].op, "FlipScreen");
  EXPECT_EQ(ScriptDrawCalls()[1].op, "ClearScreen");
  ClearScriptDrawCalls();
  EXPECT_TRUE(ScriptDrawCalls().empty());

  // Saved as a PNG, the presented frame reads back pixel for pixel.
  BackBufferPixels()[kScreenWidth * 479 + 639] = 0xFFABCDEFu;
  FlipScreen();
  const TempFolder dir("kessaria_scripted_");
  const std::string path = (dir / "presented.png").string();
  ASSERT_TRUE(SavePresentedPng(path.c_str()));
  const DecodedPng png = test_support::ReadPngFile(path);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  ASSERT_EQ(png.pixels.size(), size_t{kScreenWidth} * kScreenHeight);
  EXPECT_EQ(png.pixels[kScreenWidth * 479 + 639], 0xFFABCDEFu);
  EXPECT_EQ(png.pixels[1], 0xFF000000u);
  EXPECT_FALSE(SavePresentedPng("/nonexistent-dir/x.png"));
}

TEST_F(ScriptedTest, NoDrawRecordsUnlessAsked) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  ClearScreen();
  FlipScreen();
  // Draw records are off by default, unlike the call log, which the other tests read without
  // asking for it.
  EXPECT_TRUE(ScriptDrawCalls().empty());
}

}  // namespace
