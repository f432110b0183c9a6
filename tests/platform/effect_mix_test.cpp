// Effect voices mixed into a stereo buffer: playing once or looping across the end of a buffer,
// restarting, volume, and the order voices are added in.
#include "platform/sound/effect_mix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Mixes the voice into silent buffers of the given sizes in turn; the left samples of all of
// them, one after another (the right must equal the left for a mono voice).
std::vector<int> Play(EffectVoice& voice, std::initializer_list<int> sizes) {
  std::vector<int> left;
  for (int size : sizes) {
    std::vector<int16_t> out(static_cast<size_t>(size) * 2, 0);
    MixVoices({&voice, 1}, out.data(), size);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
      left.push_back(out[2 * i]);
    }
  }
  return left;
}

const int16_t kFive[] = {100, 200, 300, 400, 500};

EffectVoice Voice(int frames, bool looping, int volume = 128) {
  EffectVoice voice;
  voice.samples = kFive;
  voice.frames = frames;
  voice.volume = volume;
  StartVoice(voice, looping);
  return voice;
}

TEST(EffectMix, OnceAndLoopedAcrossTheEndsOfBuffers) {
  struct Case {
    const char* what;
    int frames;
    bool looping;
    int volume;
    std::initializer_list<int> sizes;
    std::vector<int> heard;
    bool playingAfter;
    int positionAfter;
  };
  const Case cases[] = {
      {"once, shorter than the buffer",
       5,
       false,
       128,
       {8},
       {100, 200, 300, 400, 500, 0, 0, 0},
       false,
       0},
      {"once, over two buffers", 5, false, 128, {3, 3}, {100, 200, 300, 400, 500, 0}, false, 0},
      {"once, ends with a buffer",
       5,
       false,
       128,
       {5, 2},
       {100, 200, 300, 400, 500, 0, 0},
       false,
       0},
      {"looped, wraps without a gap",
       5,
       true,
       128,
       {8},
       {100, 200, 300, 400, 500, 100, 200, 300},
       true,
       3},
      {"looped, wraps between buffers",
       5,
       true,
       128,
       {4, 4},
       {100, 200, 300, 400, 500, 100, 200, 300},
       true,
       3},
      {"looped, several times in one buffer",
       2,
       true,
       128,
       {5},
       {100, 200, 100, 200, 100},
       true,
       1},
      {"half volume", 5, false, 64, {5}, {50, 100, 150, 200, 250}, false, 0},
      {"silent", 5, false, 0, {5}, {0, 0, 0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EffectVoice voice = Voice(c.frames, c.looping, c.volume);
    EXPECT_EQ(Play(voice, c.sizes), c.heard);
    EXPECT_EQ(voice.playing, c.playingAfter);
    EXPECT_EQ(voice.position, c.positionAfter);
  }
}

TEST(EffectMix, StartingAgainPlaysFromTheBeginning) {
  EffectVoice voice = Voice(5, false);
  EXPECT_EQ(Play(voice, {3}), (std::vector<int>{100, 200, 300}));
  StartVoice(voice, false);
  EXPECT_EQ(Play(voice, {6}), (std::vector<int>{100, 200, 300, 400, 500, 0}));
  // A voice without samples never plays.
  EffectVoice empty;
  StartVoice(empty, true);
  EXPECT_FALSE(empty.playing);
  EXPECT_EQ(Play(empty, {2}), (std::vector<int>{0, 0}));
}

// Each voice is added and clipped in turn, as the mixer adds its channels: the order matters
// where the sum overflows. Stereo voices keep their left and right.
TEST(EffectMix, VoicesAreAddedInOrderAndClippedAtEachStep) {
  const int16_t loud[] = {30000, 30000};
  const int16_t quiet[] = {-30000, -30000};
  const int16_t stereo[] = {1000, -1000};
  std::vector<EffectVoice> voices(3);
  for (EffectVoice& v : voices) v.frames = 1;
  voices[0].samples = loud;
  voices[1].samples = loud;
  voices[2].samples = quiet;
  for (EffectVoice& v : voices) StartVoice(v, false);
  int16_t out[2] = {0, 0};
  MixVoices(voices, out, 1);
  EXPECT_EQ(out[0], 32767 - 30000);
  EXPECT_EQ(out[1], 32767 - 30000);

  EffectVoice wide;
  wide.samples = stereo;
  wide.frames = 1;
  wide.channels = 2;
  StartVoice(wide, false);
  int16_t pair[2] = {10, 10};
  MixVoices({&wide, 1}, pair, 1);
  EXPECT_EQ(pair[0], 1010);
  EXPECT_EQ(pair[1], -990);
}

// Longer than the mixing scratch: every frame still arrives in place.
TEST(EffectMix, LongSoundsArriveWhole) {
  std::vector<int16_t> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
  EffectVoice voice;
  voice.samples = ramp.data();
  voice.frames = static_cast<int>(ramp.size());
  StartVoice(voice, false);
  std::vector<int16_t> out(2 * ramp.size(), 0);
  MixVoices({&voice, 1}, out.data(), static_cast<int>(ramp.size()));
  for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
}

}  // namespace
