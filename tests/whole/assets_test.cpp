// The shipped data: every file the game names exists under res/, decodes on our platform and has
// the layout its drawing code relies on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/image_store.h"
#include "files/whole_file.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "support/test_env.h"

namespace {

uint8_t Alpha(uint32_t argb) {
  return static_cast<uint8_t>(argb >> 24);
}

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
    SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override { PlatformEnd(); }

  // Loads an image and returns its pixels; fails the test when it does not decode.
  const StoredImage& Load(const std::string& path) {
    const int handle = LoadImage(path.c_str());
    const StoredImage* image = GetStoredImage(handle);
    if (image == nullptr) {
      ADD_FAILURE() << path << " does not decode";
      static const StoredImage empty;
      return empty;
    }
    return *image;
  }

  // Number of pixels with any opacity in the rectangle.
  static int Ink(const StoredImage& image, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h && y < image.height; ++y)
      for (int x = x0; x < x0 + w && x < image.width; ++x)
        n += Alpha(StraightPixels(image)[size_t(y) * image.width + x]) != 0;
    return n;
  }
};

struct ImageSize {
  const char* path;
  int width, height;
  bool opaque;  // drawn as a full picture, never over something else
};

// The sizes the drawing code cuts its cells from.
const ImageSize kImages[] = {
    {"res/img/brisca_normal.png", 300, 150, false},
    {"res/img/ilvane_normal.png", 300, 150, false},
    {"res/img/brisca_action.png", 150, 150, false},
    {"res/img/ilvane_action.png", 150, 150, false},
    {"res/img/bound_effect.png", 300, 150, false},
    {"res/img/tesh_G.png", 600, 100, false},
    {"res/img/tesh_B.png", 600, 100, false},
    {"res/img/tesh_R.png", 600, 100, false},
    {"res/img/star.png", 80, 80, false},
    {"res/img/cross.png", 80, 80, false},
    {"res/img/skull.png", 80, 80, false},
    {"res/img/box.png", 600, 500, false},
    {"res/img/text/score_number.png", 600, 60, false},
    {"res/img/fire_BG.png", 640, 480, true},
    {"res/img/fire_BG2.png", 640, 480, true},
    {"res/img/title_bg.png", 640, 480, true},
    {"res/img/title_bg2.png", 640, 480, true},
    {"res/img/howto.png", 640, 480, true},
    {"res/img/title_hiscore.png", 640, 480, false},
    {"res/img/title_first.png", 640, 480, false},
    {"res/img/title_down.png", 640, 480, false},
    {"res/img/title_up.png", 640, 480, false},
    // A touch screen's versions, drawn in their place there.
    {"res/img/howto_touch.png", 640, 480, true},
    {"res/img/title_first_touch.png", 640, 480, false},
    {"res/img/title_down_touch.png", 640, 480, false},
    {"res/img/title_up_touch.png", 640, 480, false},
    {"res/icon/kessaria-16.png", 16, 16, false},
    {"res/icon/kessaria-32.png", 32, 32, false},
    {"res/icon/kessaria-48.png", 48, 48, false},
};

TEST_F(GameFiles, EveryImageDecodesAtTheSizeItsCellsNeed) {
  for (const ImageSize& want : kImages) {
    SCOPED_TRACE(want.path);
    const int handle = LoadImage(want.path);
    ASSERT_GE(handle, 0);
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(handle, &w, &h), 0);
    EXPECT_EQ(w, want.width);
    EXPECT_EQ(h, want.height);
    if (want.opaque) {
      EXPECT_TRUE(GetStoredImage(handle)->opaque);
    }
  }
}

TEST_F(GameFiles, FreeSizedPicturesFitWhereTheyAreDrawn) {
  // Drawn whole at a fixed place: they must stay on screen (or, for the two that nothing draws,
  // just exist and decode).
  struct Placed {
    const char* path;
    int x, y;
  } const placed[] = {{"res/img/gameover.png", 120, 190},
                      {"res/img/miss.png", 550, -5},
                      {"res/img/budda.png", 0, 0},
                      {"res/img/miss_skull.png", 0, 0}};
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.path);
    const StoredImage& image = Load(p.path);
    EXPECT_GT(image.width, 0);
    EXPECT_LE(p.x + image.width, kScreenWidth);
    EXPECT_LE(p.y + image.height, kScreenHeight);
    EXPECT_GT(Ink(image, 0, 0, image.width, image.height), image.width * image.height / 10);
  }
}

TEST_F(GameFiles, OverlaysLeaveTheTitlePictureVisible) {
  // The overlays are drawn over the title picture: the logo and the scene must show through,
  // and each must put something on screen in its own area.
  struct Overlay {
    const char* path;
    int inkX, inkY, inkW, inkH;
  } const overlays[] = {{"res/img/title_hiscore.png", 120, 360, 290, 85},
                        {"res/img/title_first.png", 80, 360, 480, 80},
                        {"res/img/title_down.png", 430, 370, 200, 70},
                        {"res/img/title_up.png", 430, 370, 200, 70},
                        {"res/img/title_first_touch.png", 80, 360, 480, 80},
                        {"res/img/title_down_touch.png", 430, 370, 200, 70},
                        {"res/img/title_up_touch.png", 430, 370, 200, 70}};
  for (const Overlay& o : overlays) {
    SCOPED_TRACE(o.path);
    const StoredImage& image = Load(o.path);
    EXPECT_EQ(Ink(image, 0, 0, 640, 330), 0) << "covers the logo or the scene";
    EXPECT_GT(Ink(image, o.inkX, o.inkY, o.inkW, o.inkH), o.inkW * o.inkH / 2);
  }
}

TEST_F(GameFiles, BoxFrontLayerIsOnlyTheFrontWall) {
  // Items fly in between the back layer (row 1) and the front layer (row 0): above the front
  // wall the front layer must be clear, or items would vanish before they reach the box.
  const StoredImage& box = Load("res/img/box.png");
  for (int column : {0, 200}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(Ink(box, column, 0, 200, 100), 0);
    EXPECT_GT(Ink(box, column, 150, 180, 60), 180 * 60 * 9 / 10);  // the wall itself
    EXPECT_GT(Ink(box, column, 250, 200, 250), 0);                 // a back layer exists
  }
  EXPECT_GT(Ink(box, 400, 0, 200, 250), 200 * 250 / 3);    // miss look of a jumper
  EXPECT_GT(Ink(box, 400, 250, 200, 250), 200 * 250 / 3);  // miss look of a skull
}

TEST_F(GameFiles, DigitsStayClearOfTheirOverlappingNeighbours) {
  // Digits stand 40 px apart in 60 px cells: the outer 10 px of every cell must stay empty.
  const StoredImage& digits = Load("res/img/text/score_number.png");
  for (int d = 0; d < 10; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Ink(digits, 60 * d, 0, 10, 60), 0);
    EXPECT_EQ(Ink(digits, 60 * d + 50, 0, 10, 60), 0);
    EXPECT_GT(Ink(digits, 60 * d + 10, 0, 40, 60), 300);
  }
}

TEST_F(GameFiles, EveryAnimationCellHoldsADrawing) {
  struct Sheet {
    const char* path;
    int cell, count;
  } const sheets[] = {{"res/img/brisca_normal.png", 150, 2}, {"res/img/ilvane_normal.png", 150, 2},
                      {"res/img/bound_effect.png", 150, 2},  {"res/img/tesh_G.png", 100, 6},
                      {"res/img/tesh_B.png", 100, 6},        {"res/img/tesh_R.png", 100, 6}};
  for (const Sheet& s : sheets) {
    const StoredImage& image = Load(s.path);
    for (int k = 0; k < s.count; ++k) {
      SCOPED_TRACE(std::string(s.path) + " cell " + std::to_string(k));
      EXPECT_GT(Ink(image, k * s.cell, 0, s.cell, s.cell), 400);
    }
  }
}

TEST_F(GameFiles, JumperColoursAreTheirNames) {
  // Green, blue and red jumpers must be told apart at a glance: the named channel leads the
  // summed colour of each sheet's opaque pixels.
  const struct {
    const char* path;
    int channel;  // 0 red, 1 green, 2 blue
  } jumpers[] = {{"res/img/tesh_R.png", 0}, {"res/img/tesh_G.png", 1}, {"res/img/tesh_B.png", 2}};
  for (const auto& j : jumpers) {
    SCOPED_TRACE(j.path);
    const StoredImage& image = Load(j.path);
    double sum[3] = {0, 0, 0};
    for (uint32_t p : std::span(StraightPixels(image), size_t(image.width) * image.height)) {
      if (Alpha(p) < 255) continue;
      sum[0] += (p >> 16) & 0xFF;
      sum[1] += (p >> 8) & 0xFF;
      sum[2] += p & 0xFF;
    }
    for (int c = 0; c < 3; ++c) {
      if (c == j.channel) continue;
      EXPECT_GT(sum[j.channel], sum[c] * 1.1) << "channel " << c;
    }
  }
}

// A RIFF WAVE file's format and samples (16-bit PCM only).
struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

bool ReadWav(const std::string& path, Wav* wav) {
  std::string bytes;
  ReadWholeFile(path.c_str(), bytes, kMaxResourceSize);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (size > bytes.size() - at - 8) return false;
    if (id == "fmt " && size >= 16) {
      if (u16(at + 8) != 1) return false;  // PCM
      wav->channels = u16(at + 10);
      wav->rate = static_cast<int>(u32(at + 12));
      wav->bits = u16(at + 22);
    } else if (id == "data") {
      wav->samples.resize(size / 2);
      for (size_t i = 0; i < size / 2; ++i)
        wav->samples[i] = static_cast<int16_t>(u16(at + 8 + 2 * i));
    }
    at += 8 + size + (size & 1);
  }
  return wav->rate != 0 && !wav->samples.empty();
}

TEST_F(GameFiles, EverySoundIsAShortLevelledMonoClipThatLoads) {
  const char* const sounds[] = {"bound",      "jingle",        "miss",         "miss_skull",
                                "recover",    "rosario_bound", "rosario_fall", "skull_bound",
                                "skull_fall", "star_open",     "teshget",      "gameover",
                                "start",      "change"};
  for (const char* name : sounds) {
    const std::string path = std::string("res/se/") + name + ".wav";
    SCOPED_TRACE(path);
    EXPECT_GE(LoadSound(path.c_str(), 3), 0);
    Wav wav;
    ASSERT_TRUE(ReadWav(path, &wav));
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    const double seconds = double(wav.samples.size()) / wav.rate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 3.0);
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
    const double peakDb = 20 * std::log10(peak / 32768.0);
    EXPECT_LT(peakDb, -0.5) << "clips";
    EXPECT_GT(peakDb, -12.0) << "much quieter than the others";
    // no click: the clip starts and ends at silence
    EXPECT_LT(std::abs(int(wav.samples.front())), 64);
    EXPECT_LT(std::abs(int(wav.samples.back())), 64);
  }
}

TEST_F(GameFiles, BothTunesStartAsLoopedMusic) {
  for (const char* path : {"res/bgm/bgm.mp3", "res/bgm/bgm2.mp3"}) {
    SCOPED_TRACE(path);
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_LT(st.st_size, 1500 * 1024);
    ASSERT_EQ(StartMusic(path, 3), 0);
    EXPECT_EQ(IsMusicPlaying(), 1);
    HaltMusic();
  }
}

}  // namespace
