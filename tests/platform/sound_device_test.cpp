// Sound and music under the dummy audio driver: buffer rotation, effects played as the mixer
// would play them, volume, handle reuse, music replacement, and a machine without an audio device.
#include "platform/sound/sound_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "platform/lifecycle.h"
#include "platform/resource_file.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "support/test_env.h"

namespace {

void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<int>(v & 0xFFFF));
  Put16(out, static_cast<int>(v >> 16));
}

// The folder this program's WAVs are written to, removed at exit.
const TempFolder& WavFolder() {
  static const TempFolder folder("kessaria_sound_");
  return folder;
}

// Writes a PCM WAV of `frames` frames: `channels` channels of `bits` bits at `rate` Hz, a tone
// (16-bit: of the amplitude given, clipped to the full range).
std::string WritePcmWav(const std::string& name, int rate, int channels, int bits, int frames,
                        double amplitude) {
  const int frameBytes = channels * bits / 8;
  const uint32_t dataBytes = static_cast<uint32_t>(frames * frameBytes);
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
  Put32(wav, 36 + dataBytes);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(wav, 16);
  Put16(wav, 1);
  Put16(wav, channels);
  Put32(wav, static_cast<uint32_t>(rate));
  Put32(wav, static_cast<uint32_t>(rate * frameBytes));
  Put16(wav, frameBytes);
  Put16(wav, bits);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put32(wav, dataBytes);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double x = std::sin(i * 2 * std::numbers::pi * (440 + 110 * c) / rate);
      if (bits == 8) {
        wav.push_back(static_cast<uint8_t>(128 + 100 * x));
      } else {
        Put16(wav, static_cast<int>(std::clamp(amplitude * x, -32768.0, 32767.0)));
      }
    }
  }
  std::string path = (WavFolder() / name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(wav.data(), 1, wav.size(), f);
  std::fclose(f);
  return path;
}

// Writes a mono 16-bit 44.1 kHz WAV of a 440 Hz tone lasting `seconds`.
std::string WriteWav(const std::string& name, double seconds) {
  return WritePcmWav(name, 44100, 1, 16, static_cast<int>(44100 * seconds), 8000.0);
}

// Selects SDL's drivers for the next PlatformInit: the audio driver given (dummy: a mixer that
// runs without sound hardware), and the dummy video driver unless the environment names another.
void UseDrivers(const char* audio) {
  SetTestEnv("SDL_AUDIODRIVER", audio, true);
  SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDrivers("dummy");
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
    ASSERT_TRUE(AudioOpened()) << Mix_GetError();
    wav_ = WriteWav("tone.wav", 2.0);
  }
  void TearDown() override { PlatformEnd(); }
  std::string wav_;
};

TEST_F(Sound, StartSoundRotatesThroughItsBuffersAndRestartsABusyOne) {
  const int sound = LoadSound(wav_.c_str(), 3);
  ASSERT_GE(sound, 0);
  const int v[3] = {SoundVoice(sound, 0), SoundVoice(sound, 1), SoundVoice(sound, 2)};
  EXPECT_EQ(SoundVoice(sound, 3), -1);
  for (int b = 0; b < 3; ++b) {
    EXPECT_FALSE(SoundVoiceNow(v[b]).playing);
    EXPECT_EQ(StartSound(sound, 1, 1), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(SoundVoiceNow(v[k]).playing, k <= b) << b << " " << k;
  }
  // The fourth start plays the first buffer (still busy) again from its start.
  // Once the mixer has played on well into it (the dummy driver plays in real time).
  for (int wait = 0; wait < 150 && SoundVoiceNow(v[0]).position < 8192; ++wait) SDL_Delay(10);
  const int before = SoundVoiceNow(v[0]).position;
  EXPECT_GE(before, 8192);
  EXPECT_EQ(StartSound(sound, 1, 1), 0);
  const EffectVoice again = SoundVoiceNow(v[0]);
  EXPECT_TRUE(again.playing);
  EXPECT_FALSE(again.looping);
  EXPECT_LT(again.position, before);
  EXPECT_EQ(StartSound(sound, 0, 1), 0);  // playOnce 0 loops
  EXPECT_TRUE(SoundVoiceNow(v[1]).looping);
  EXPECT_EQ(StartSound(-1, 1, 1), -1);
  EXPECT_EQ(StartSound(sound + 100, 1, 1), -1);
}

// What a held sound adds to the device buffer is, sample for sample, the chunk the mixer would
// have made of the same file for this device: 16-bit mono at the device rate (the game's own
// effects) and WAVs that must first be converted. A mono sound is held as mono.
TEST_F(Sound, EffectsPlayExactlyTheMixersChunkOfTheirFile) {
  struct Case {
    const char* what;
    int rate, channels, bits, frames;
    double amplitude;
  };
  // Lengths not a whole number of conversion blocks, or of vector steps.
  const Case cases[] = {{"16-bit mono 44.1 kHz", 44100, 1, 16, 44100, 20000},
                        {"16-bit mono 44.1 kHz, clipped at full scale", 44100, 1, 16, 9003, 40000},
                        {"16-bit stereo 44.1 kHz", 44100, 2, 16, 3000, 20000},
                        {"8-bit mono 22.05 kHz", 22050, 1, 8, 3001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name of each case's own: a path still held gives back its first sound.
    const std::string path = WritePcmWav("effect-" + std::to_string(&c - cases) + ".wav", c.rate,
                                         c.channels, c.bits, c.frames, c.amplitude);
    const int sound = LoadSound(path.c_str(), 1);
    ASSERT_GE(sound, 0);
    EffectVoice voice = SoundVoiceNow(SoundVoice(sound, 0));
    EXPECT_EQ(voice.channels, c.channels);  // a mono sound is held once, not as stereo
    StartVoice(voice, false);
    std::vector<int16_t> played(static_cast<size_t>(voice.frames) * 2);
    MixVoices({&voice, 1}, played.data(), voice.frames);
    EXPECT_FALSE(voice.playing);

    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    ASSERT_EQ(played.size() * sizeof(int16_t), chunk->alen);
    std::vector<int16_t> expected(played.size());
    std::memcpy(expected.data(), chunk->abuf, chunk->alen);
    Mix_FreeChunk(chunk);
    EXPECT_EQ(played, expected);
  }
}

TEST_F(Sound, BufferCountIsClampedAndHeldHandlesAreReused) {
  struct Case {
    int asked, channels;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {3, 3}, {10, 10}, {25, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const int sound = LoadSound(wav_.c_str(), c.asked);
    ASSERT_GE(sound, 0);
    EXPECT_NE(SoundVoice(sound, c.channels - 1), -1);
    EXPECT_EQ(SoundVoice(sound, c.channels), -1);
    EXPECT_EQ(LoadSound(wav_.c_str(), c.asked), sound);
  }
  // Every buffer has a voice of its own.
  const int a = LoadSound(wav_.c_str(), 3), b = LoadSound(wav_.c_str(), 10);
  EXPECT_NE(SoundVoice(a, 0), SoundVoice(b, 0));
  EXPECT_EQ(SoundVoiceCount(), 1 + 1 + 3 + 10 + 10);
}

TEST_F(Sound, MissingOrUndecodableFilesGiveMinusOne) {
  EXPECT_EQ(LoadSound("res/se/no-such-file.wav", 3), -1);
  EXPECT_EQ(LoadSound(KESSARIA_SOURCE_DIR "/CMakeLists.txt", 3), -1);
  EXPECT_EQ(LoadSound(nullptr, 3), -1);
}

TEST_F(Sound, VolumeFollowsTheDecibelCurve) {
  struct Case {
    int volume, mixer;
  };
  // gain = round(1000 * log10(v / 255)) hundredths of a dB; mixer = round(128 * 10^(gain / 2000))
  const Case cases[] = {{255, 128}, {300, 128}, {128, 91}, {64, 64}, {1, 8}, {0, 0}, {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(MixerVolumeFor(c.volume), c.mixer) << c.volume;

  const int sound = LoadSound(wav_.c_str(), 3);
  ASSERT_EQ(SetSoundVolume(128, sound), 0);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(SoundVoiceNow(SoundVoice(sound, b)).volume, 91);
  SetSoundVolume(0, sound);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(SoundVoiceNow(SoundVoice(sound, b)).volume, 0);
  EXPECT_EQ(SetSoundVolume(255, -1), -1);
}

TEST_F(Sound, MusicLoopsReplacesAndHalts) {
  const std::string other = WriteWav("other.wav", 1.0);
  EXPECT_EQ(IsMusicPlaying(), 0);
  ASSERT_EQ(StartMusic(wav_.c_str(), 3), 0) << Mix_GetError();
  EXPECT_EQ(IsMusicPlaying(), 1);
  ASSERT_EQ(StartMusic(other.c_str(), 3), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  EXPECT_EQ(HaltMusic(), 0);
  EXPECT_EQ(IsMusicPlaying(), 0);
  EXPECT_EQ(StartMusic("res/bgm/no-such-file.mp3", 3), -1);
  EXPECT_EQ(IsMusicPlaying(), 0);
}

// Music in an archive is read whole and plays from memory, so the archive may go while it plays;
// a plain file is read from disk as it plays.
TEST_F(Sound, MusicPlaysFromAnArchiveMemberAndFromAPlainFile) {
  FILE* f = std::fopen(wav_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> tune(1 << 20);
  tune.resize(std::fread(tune.data(), 1, tune.size(), f));
  std::fclose(f);
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(BuildArchive({{"tune.wav", tune}}, ArchiveOptions{}, archive, error)) << error;
  const std::string folder = (WavFolder() / "music").string();
  f = std::fopen((folder + ".rsf").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);
  UseArchives(1);
  SetArchiveExtension("rsf");
  EXPECT_EQ(StartMusic((folder + "/tune.wav").c_str(), 3), 0) << Mix_GetError();
  CloseAllFiles();
  std::remove((folder + ".rsf").c_str());
  EXPECT_EQ(IsMusicPlaying(), 1);
  SDL_Delay(100);  // the mixer reads on
  EXPECT_EQ(IsMusicPlaying(), 1);
  UseArchives(0);
  ASSERT_EQ(StartMusic(wav_.c_str(), 3), 0) << Mix_GetError();
  EXPECT_EQ(IsMusicPlaying(), 1);
  HaltMusic();
}

TEST_F(Sound, LoadsMp3AsSoundAndMusic) {
  // The game's own tunes (the tests run in the project root).
  for (const char* mp3 : {"res/bgm/bgm.mp3", "res/bgm/bgm2.mp3"}) {
    SCOPED_TRACE(mp3);
    const int sound = LoadSound(mp3, 2);
    EXPECT_GE(sound, 0) << Mix_GetError();
    EXPECT_EQ(StartSound(sound, 1, 1), 0);
    EXPECT_EQ(StartMusic(mp3, 3), 0) << Mix_GetError();
    EXPECT_EQ(IsMusicPlaying(), 1);
  }
  EXPECT_EQ(HaltMusic(), 0);
}

// Where sound waits for the player's first key press or click: what the game asks for before
// then is recorded, and the mixer opens with it at the first gesture the pump sees.
class SoundDeferred : public ::testing::Test {
 protected:
  void SetUp() override { UseDrivers("dummy"); }
  // Starts the platform with its sound waiting for the first gesture.
  static void StartDeferred() {
    ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
    CloseAudio();
    DeferAudio();
  }
};

TEST_F(SoundDeferred, OpensAtTheFirstGestureWithWhatWasAskedBefore) {
  const std::string wav = WriteWav("deferred.wav", 2.0);
  struct Case {
    const char* what;
    SDL_EventType type;
    bool opens;
  };
  const Case cases[] = {{"key press", SDL_KEYDOWN, true},
                        {"click", SDL_MOUSEBUTTONDOWN, true},
                        {"touch", SDL_FINGERUP, true},
                        {"key release", SDL_KEYUP, false},
                        {"mouse move", SDL_MOUSEMOTION, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartDeferred());
    ASSERT_FALSE(AudioOpened());
    const int sound = LoadSound(wav.c_str(), 3);
    ASSERT_GE(sound, 0);
    EXPECT_EQ(SoundVoice(sound, 0), -1);
    EXPECT_EQ(LoadSound("res/se/no-such-file.wav", 3), -1);
    EXPECT_EQ(SetSoundVolume(128, sound), 0);
    EXPECT_EQ(StartSound(sound, 1, 1), 0);
    EXPECT_EQ(StartMusic(wav.c_str(), 3), 0);
    EXPECT_EQ(IsMusicPlaying(), 1);

    SDL_Event event{};
    event.type = c.type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(AudioOpened(), c.opens);
    if (c.opens) {
      for (int b = 0; b < 3; ++b) {
        ASSERT_NE(SoundVoice(sound, b), -1);
        EXPECT_EQ(SoundVoiceNow(SoundVoice(sound, b)).volume, 91);
      }
      EXPECT_NE(Mix_PlayingMusic(), 0);
      EXPECT_EQ(IsMusicPlaying(), 1);
      EXPECT_EQ(StartSound(sound, 1, 1), 0);
      // The rotation went on while silent: the second buffer plays.
      EXPECT_TRUE(SoundVoiceNow(SoundVoice(sound, 1)).playing);
      // Later gestures change nothing.
      ASSERT_EQ(SDL_PushEvent(&event), 1);
      EXPECT_EQ(PumpMessages(), 0);
      EXPECT_EQ(SoundVoiceCount(), 3);
    }
    PlatformEnd();
  }
}

TEST_F(SoundDeferred, MusicHaltedBeforeTheGestureStaysSilent) {
  const std::string wav = WriteWav("halted.wav", 0.5);
  ASSERT_NO_FATAL_FAILURE(StartDeferred());
  EXPECT_EQ(StartMusic(wav.c_str(), 3), 0);
  EXPECT_EQ(HaltMusic(), 0);
  EXPECT_EQ(StartMusic("res/bgm/no-such-file.mp3", 3), -1);
  OpenDeferredAudio();
  ASSERT_TRUE(AudioOpened());
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(IsMusicPlaying(), 0);
  PlatformEnd();
}

TEST_F(SoundDeferred, NoDeviceAtTheGestureLeavesTheGameSilent) {
  const std::string wav = WriteWav("nodevice.wav", 0.5);
  ASSERT_NO_FATAL_FAILURE(StartDeferred());
  const int sound = LoadSound(wav.c_str(), 2);
  EXPECT_EQ(StartMusic(wav.c_str(), 3), 0);
  SetTestEnv("SDL_AUDIODRIVER", "no-such-driver", true);
  OpenDeferredAudio();
  EXPECT_FALSE(AudioOpened());
  EXPECT_EQ(StartSound(sound, 1, 1), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  PlatformEnd();
}

TEST(SoundWithoutDevice, RunsSilently) {
  UseDrivers("no-such-driver");
  ASSERT_EQ(PlatformInit(), 0);
  EXPECT_FALSE(AudioOpened());
  const std::string wav = WriteWav("silent.wav", 0.1);
  const int sound = LoadSound(wav.c_str(), 3);
  EXPECT_GE(sound, 0);  // a readable file still gets a handle
  EXPECT_EQ(LoadSound("res/se/no-such-file.wav", 3), -1);
  EXPECT_EQ(StartSound(sound, 1, 1), 0);
  EXPECT_EQ(SetSoundVolume(100, sound), 0);
  EXPECT_EQ(StartMusic(wav.c_str(), 3), 0);
  EXPECT_EQ(IsMusicPlaying(), 1);
  HaltMusic();
  EXPECT_EQ(IsMusicPlaying(), 0);
  PlatformEnd();
}

}  // namespace
