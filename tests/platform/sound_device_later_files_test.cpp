// Music whose file is still on its way when the game asks for it (the page's music comes after
// the game's other files): the game goes on without it, and it starts once the file is in. The
// files on their way are this program's own stand-in for later_files (defined here, so the
// library's later_files_portable.cpp, where every file is there from the start, is not linked).
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/lifecycle.h"
#include "platform/resources/later_files.h"
#include "platform/sound.h"
#include "platform/sound/sound_device.h"
#include "support/test_env.h"

namespace {

std::set<std::string> g_coming;

}  // namespace

bool WaitForLaterFile(const char* /*path*/) {
  return false;
}

bool LaterFileComing(const char* path) {
  return path && g_coming.count(path) != 0;
}

namespace {

// Writes a mono 16-bit 44.1 kHz WAV of a second of a 440 Hz square tone at path.
void WriteTune(const std::string& path) {
  const uint32_t frames = 44100;
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                              'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  const auto put = [&wav](uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) wav.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(44100, 4);
  put(44100 * 2, 4);
  put(2, 2);
  put(16, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put((i / 50) % 2 ? 8000 : static_cast<uint16_t>(-8000), 2);
  const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
  for (int b = 0; b < 4; ++b) wav[4 + b] = static_cast<uint8_t>(riff >> (8 * b));
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(wav.data(), 1, wav.size(), f);
  std::fclose(f);
}

class LateMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTestEnv("SDL_AUDIODRIVER", "dummy", true);
    SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
    tune_ = (folder_.path() / "bgm.wav").string();
    g_coming = {tune_};
  }
  void TearDown() override {
    PlatformEnd();
    g_coming.clear();
  }
  // The file comes in: it is written, and no longer on its way.
  void Arrive() {
    WriteTune(tune_);
    g_coming.erase(tune_);
  }
  // A few of the game's frames.
  static void Frames() {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PumpMessages(), 0);
  }

  TempFolder folder_{"kessaria_late_music_"};
  std::string tune_;
};

TEST_F(LateMusic, StartsOnceItsFileIsInAndTheGameGoesOnSilentUntilThen) {
  ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  ASSERT_TRUE(AudioOpened()) << Mix_GetError();
  EXPECT_EQ(StartMusic(tune_.c_str(), 3), 0);
  // Asked for: the game's rules see it as on (a miss halts it), though nothing sounds yet.
  EXPECT_EQ(IsMusicPlaying(), 1);
  ASSERT_NO_FATAL_FAILURE(Frames());
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  Arrive();
  ASSERT_NO_FATAL_FAILURE(Frames());
  EXPECT_NE(Mix_PlayingMusic(), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  EXPECT_EQ(HaltMusic(), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(LateMusic, MusicHaltedOrGivenUpBeforeItsFileCameStaysSilent) {
  struct Case {
    const char* what;
    bool halted;  // else the file is given up
  };
  for (const Case c : {Case{"halted (a miss)", true}, Case{"given up", false}}) {
    SCOPED_TRACE(c.what);
    g_coming = {tune_};
    std::remove(tune_.c_str());
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
    ASSERT_EQ(StartMusic(tune_.c_str(), 3), 0);
    if (c.halted) {
      EXPECT_EQ(HaltMusic(), 0);
      EXPECT_EQ(IsMusicPlaying(), 0);
      Arrive();
    } else {
      g_coming.clear();
    }
    ASSERT_NO_FATAL_FAILURE(Frames());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(IsMusicPlaying(), 0);
    PlatformEnd();
  }
}

TEST_F(LateMusic, MusicAskedForBeforeTheFirstGestureWaitsForItsFileAfterIt) {
  ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  CloseAudio();
  DeferAudio();
  EXPECT_EQ(StartMusic(tune_.c_str(), 3), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  OpenDeferredAudio();
  ASSERT_TRUE(AudioOpened()) << Mix_GetError();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  Arrive();
  ASSERT_NO_FATAL_FAILURE(Frames());
  EXPECT_NE(Mix_PlayingMusic(), 0);
}

TEST_F(LateMusic, AFileNeitherThereNorOnItsWayIsRefusedAsBefore) {
  ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  const std::string missing = (folder_.path() / "missing.wav").string();
  EXPECT_EQ(StartMusic(missing.c_str(), 3), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
}

}  // namespace
