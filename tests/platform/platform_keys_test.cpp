// The platform's own keys on the real SDL platform, headless: volume steps heard at once, the
// overlay message, a screenshot from PrintScreen, and none of these keys reaching the game.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/screen/overlay.h"
#include "platform/sound.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/volume_control.h"
#include "support/png_files.h"
#include "support/push_key.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The current value is brought into 0 to 255 before the step is added, and the sum is clamped
// again. So 300 down a step gives 255 - 32 = 223, not 268 cut to 255, and -40 up a step gives 32,
// not 0.
TEST(StepVolume, StepsOf32KeptWithin0To255) {
  struct Case {
    int current, delta, expected;
  };
  const Case cases[] = {
      {255, -32, 223}, {223, -32, 191}, {31, -32, 0},   {0, -32, 0},
      {0, 32, 32},     {224, 32, 255},  {255, 32, 255}, {300, -32, 223},
      {300, 32, 255},  {-40, 32, 32},   {-40, -32, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepVolume(c.current, c.delta), c.expected) << c.current << " " << c.delta;
  }
}

// Queues the press and the release together, so one PumpMessages takes in both and the key is no
// longer down afterwards.
void Tap(SDL_Scancode code) {
  PushKey(SDL_KEYDOWN, code);
  PushKey(SDL_KEYUP, code);
}

// The platform is handed pointers to wav_ and music_, so a volume key handled in PumpMessages
// shows up directly in these members. A test may end the platform itself; TearDown then calls
// PlatformEnd once more.
class ComfortKeys : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
    SetVolumeTargets(&wav_, &music_);
  }
  void TearDown() override {
    // The targets point into this fixture, so they are cleared before it is destroyed.
    SetVolumeTargets(nullptr, nullptr);
    PlatformEnd();
  }
  // One frame: the pump, then a picture presented.
  void Frame() {
    PumpMessages();
    FlipScreen();
  }

  int32_t wav_ = 255;
  int32_t music_ = 300;  // typed by hand: stands until a key changes it
  WorkFolder dir_{"kessaria"};
};

TEST_F(ComfortKeys, VolumeKeysChangeEveryLoadedSoundAndTheMusicAtOnce) {
  const std::string se = std::string(KESSARIA_SOURCE_DIR) + "/res/se/bound.wav";
  const int sound = LoadSound(se.c_str(), 3);
  ASSERT_GE(sound, 0);
  ASSERT_TRUE(AudioOpened());
  EXPECT_EQ(music_, 300);
  // Two steps down take the sound from 255 through 223 to 191. F8 steps the music up from 300,
  // which is first cut to 255 and stays there.
  Tap(SDL_SCANCODE_F5);
  Tap(SDL_SCANCODE_F5);
  Tap(SDL_SCANCODE_F8);
  Frame();
  EXPECT_EQ(wav_, 191);
  EXPECT_EQ(music_, 255);
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(SoundVoiceNow(SoundVoice(sound, b)).volume, MixerVolumeFor(191));
  // A volume of -1 only asks SDL_mixer for the current value and changes nothing.
  EXPECT_EQ(Mix_VolumeMusic(-1), MixerVolumeFor(255));
  // Three keys were handled in this frame; the text is that of the last one, F8.
  EXPECT_EQ(OverlayText(SDL_GetTicks()), "MUSIC 255");
  Tap(SDL_SCANCODE_F7);
  Tap(SDL_SCANCODE_F6);
  Frame();
  EXPECT_EQ(music_, 223);
  EXPECT_EQ(wav_, 223);
  EXPECT_EQ(Mix_VolumeMusic(-1), MixerVolumeFor(223));
  EXPECT_EQ(OverlayText(SDL_GetTicks()), "SOUND 223");
  // Asking about a later time tests the expiry without waiting for it.
  EXPECT_EQ(OverlayText(SDL_GetTicks() + kOverlayMillis), "");
}

TEST_F(ComfortKeys, AMessageEndsWithTheWindow) {
  Tap(SDL_SCANCODE_F5);
  Frame();
  const unsigned shownAt = SDL_GetTicks();
  ASSERT_EQ(OverlayText(shownAt), "SOUND 223");
  PlatformEnd();
  ASSERT_EQ(PlatformInit(), 0);
  // The same time showed the text before the restart, so an empty answer means the message was
  // dropped, not that it ran out.
  EXPECT_EQ(OverlayText(shownAt), "");  // the clock may start again from 0 with SDL
}

TEST_F(ComfortKeys, WhileAReplayIsWatchedOnlyF11Acts) {
  KeepOnlyFullscreenKey(true);
  for (SDL_Scancode code :
       {SDL_SCANCODE_F5, SDL_SCANCODE_F8, SDL_SCANCODE_F10, SDL_SCANCODE_PRINTSCREEN}) {
    Tap(code);
  }
  Frame();
  Frame();
  EXPECT_EQ(wav_, 255);
  EXPECT_EQ(music_, 300);
  EXPECT_EQ(OverlayText(SDL_GetTicks()), "");
  EXPECT_TRUE(test_support::FilesIn("screenshots").empty());
  unsigned char keys[256];
  ReadKeyboard(keys);
  for (unsigned char k : keys) ASSERT_EQ(k, 0) << "swallowed, not given to the game";
  KeepOnlyFullscreenKey(false);
  Tap(SDL_SCANCODE_F5);
  Frame();
  // A single step from 255: the F5 swallowed earlier is not made up for later.
  EXPECT_EQ(wav_, 223);
}

TEST_F(ComfortKeys, TheirKeysNeverReachTheGame) {
  for (SDL_Scancode code : {SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8,
                            SDL_SCANCODE_F10, SDL_SCANCODE_PRINTSCREEN}) {
    // Pressed without a release, so a key that did get through would still read as held.
    PushKey(SDL_KEYDOWN, code);
  }
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
  Frame();
  unsigned char keys[256];
  ReadKeyboard(keys);
  int held = 0;
  for (unsigned char k : keys) held += k;
  // A total of 1 over all 256 entries, with Z's entry at 1, leaves every other code at 0.
  EXPECT_EQ(held, 1);
  EXPECT_EQ(keys[KEY_Z], 1);
}

TEST_F(ComfortKeys, PrintScreenSavesThePresentedPictureAsANewPng) {
  SetDrawTarget(kDrawTargetBack);
  FillBox(0, 0, 640, 480, MakeColor(10, 20, 30));
  FillBox(100, 50, 200, 60, MakeColor(250, 128, 1));
  FlipScreen();
  Tap(SDL_SCANCODE_PRINTSCREEN);
  Tap(SDL_SCANCODE_PRINTSCREEN);  // the same millisecond, most likely: a second name
  // Pumps without presenting, so both key presses are handled before the next picture is drawn.
  PumpMessages();
  // The frame after the key is drawn differently: the shot holds the picture of the key press.
  FillBox(0, 0, 640, 480, MakeColor(0, 0, 0));
  FlipScreen();
  PlatformEnd();  // waits for the worker
  const std::vector<fs::path> files = test_support::FilesIn("screenshots");
  ASSERT_EQ(files.size(), 2u);
  // The suffix is optional because the two shots may also fall in different milliseconds.
  const std::regex name(R"(kessaria-\d{8}-\d{6}-\d{3}(-1)?\.png)");
  for (const fs::path& file : files) {
    EXPECT_TRUE(std::regex_match(file.filename().string(), name)) << file;
    const DecodedPng png = test_support::ReadPngFile(file);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // Pixels read as 0xAARRGGBB: 10, 20, 30 is 0A, 14, 1E, with full alpha.
    EXPECT_EQ(png.pixels[0], 0xFF0A141Eu);
    // Row 55, column 150 lies inside the second box; 250, 128, 1 is FA, 80, 01.
    EXPECT_EQ(png.pixels[55 * 640 + 150], 0xFFFA8001u);
  }
}

}  // namespace
