// The back buffer's deferred full-screen fills: a frame looks the same whether or not a fill is
// skipped because an opaque picture covers it.
#include "drawing/backbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"

namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;

struct Sequence {
  std::string name;
  std::function<void(int background, int star)> draw;  // one call per step
  int steps;
};

void PrintTo(const Sequence& sequence, std::ostream* os) {
  *os << sequence.name;
}

class BackBufferTest : public ::testing::TestWithParam<Sequence> {
 protected:
  void SetUp() override {
    EnableScriptedMode(ScriptedConfig{});
    ASSERT_EQ(PlatformInit(), 0);
    background_ = LoadImage("res/img/fire_BG.png");
    star_ = LoadImage("res/img/star.png");
    ASSERT_GE(background_, 0);
    ASSERT_GE(star_, 0);
  }
  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }
  // Runs the sequence; with eager set, reads the pixels after every step so no fill is skipped.
  std::vector<uint32_t> Run(const Sequence& sequence, bool eager) {
    for (int step = 0; step < sequence.steps; ++step) {
      stepNow_ = step;
      sequence.draw(background_, star_);
      if (eager) FramebufferPixels();
    }
    const uint32_t* pixels = FramebufferPixels();
    return std::vector<uint32_t>(pixels, pixels + kPixels);
  }
  int background_ = -1;
  int star_ = -1;

 public:
  static int stepNow_;
};
int BackBufferTest::stepNow_ = 0;

// Each sequence draws its calls one per step, so the test can look at the pixels in between.
std::function<void(int, int)> Steps(const std::vector<std::function<void(int, int)>>& calls) {
  return [calls](int background, int star) { calls[BackBufferTest::stepNow_](background, star); };
}

const int kBlue = MakeColor(0, 0, 128);
const int kWhite = MakeColor(255, 255, 255);

const auto kClear = [](int, int) { ClearScreen(); };
const auto kBlueBox = [](int, int) { FillBox(0, 0, kScreenWidth, kScreenHeight, kBlue); };

std::vector<Sequence> Sequences() {
  return {
      {"OpaqueBackgroundCoversTheFill",
       Steps({kClear, kBlueBox, [](int bg, int) { DrawImage(0, 0, bg, 0); }}), 3},
      {"OpaquePictureWithAlphaFlagCoversTheFill",
       Steps({kBlueBox, [](int bg, int) { DrawImage(0, 0, bg, 1); }}), 2},
      {"ShiftedBackgroundLeavesTheFillVisible",
       Steps({kClear, kBlueBox, [](int bg, int) { DrawImage(10, 3, bg, 0); }}), 3},
      {"SpriteOverTheFill",
       Steps({kClear, kBlueBox, [](int, int star) { DrawImage(100, 100, star, 1); }}), 3},
      {"FadeBoxOverTheFill",
       Steps({kClear, kBlueBox, [](int, int) { SetBlendMode(3, 128); },
              [](int, int) { FillBox(0, 0, kScreenWidth, kScreenHeight, kWhite); },
              [](int, int) { SetBlendMode(0, 0); }}),
       5},
      {"OversizedBoxThenSprite",
       Steps({kClear, [](int, int) { FillBox(-5, -5, 700, 500, MakeColor(200, 0, 0)); },
              [](int, int star) { DrawImage(0, 0, star, 1); }}),
       3},
      {"ClearAfterAPicture",
       Steps({[](int bg, int) { DrawImage(0, 0, bg, 0); }, kClear,
              [](int, int star) { DrawImage(600, 440, star, 1); }}),
       3},
  };
}

TEST_P(BackBufferTest, SameFrameAsWithEveryFillDone) {
  const std::vector<uint32_t> lazy = Run(GetParam(), false);
  const std::vector<uint32_t> eager = Run(GetParam(), true);
  ASSERT_EQ(lazy.size(), eager.size());
  size_t differing = 0;
  for (size_t i = 0; i < lazy.size(); ++i) differing += lazy[i] != eager[i];
  EXPECT_EQ(differing, 0u);
}

// Presenting leaves the picture in the back buffer: a frame that draws over the last one without
// clearing still finds it there, and presenting twice shows the same picture.
TEST(PresentedFrames, BackBufferKeepsThePresentedPicture) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  const int background = LoadImage("res/img/fire_BG.png");
  const int star = LoadImage("res/img/star.png");
  ASSERT_GE(background, 0);
  ASSERT_GE(star, 0);
  auto presented = [] {
    return std::vector<uint32_t>(PresentedPixels(), PresentedPixels() + kPixels);
  };

  DrawImage(0, 0, background, 0);
  DrawImage(100, 100, star, 1);
  const std::vector<uint32_t> both(FramebufferPixels(), FramebufferPixels() + kPixels);
  ClearScreen();
  DrawImage(0, 0, background, 0);
  const std::vector<uint32_t> backgroundOnly(FramebufferPixels(), FramebufferPixels() + kPixels);

  FlipScreen();
  EXPECT_EQ(presented(), backgroundOnly);
  DrawImage(100, 100, star, 1);  // over the presented picture, not cleared
  FlipScreen();
  EXPECT_EQ(presented(), both);
  FlipScreen();  // nothing drawn in between
  EXPECT_EQ(presented(), both);
  EXPECT_TRUE(std::equal(both.begin(), both.end(), FramebufferPixels()));
  ClearScreen();
  FlipScreen();
  EXPECT_EQ(presented(), std::vector<uint32_t>(kPixels, 0xFF000000u));
  PlatformEnd();
  DisableScriptedMode();
}

// One buffer is both: it holds the presented frame until a draw call touches it again. A fill
// that has not been done yet leaves the presented frame in place.
TEST(PresentedFrames, IntactUntilTheNextFrameDraws) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  FillBox(0, 0, kScreenWidth, kScreenHeight, kBlue);
  FlipScreen();
  EXPECT_TRUE(PresentedFrameIntact());
  ClearScreen();  // deferred: the pixels are still the presented frame
  EXPECT_TRUE(PresentedFrameIntact());
  EXPECT_EQ(PresentedPixels()[0], 0xFF000080u);
  FillBox(0, 0, 1, 1, kWhite);
  EXPECT_FALSE(PresentedFrameIntact());
  EXPECT_EQ(PresentedPixels()[0], 0xFFFFFFFFu);  // the frame being drawn
  EXPECT_EQ(PresentedPixels()[1], 0xFF000000u);  // with the clear done
  FlipScreen();
  EXPECT_TRUE(PresentedFrameIntact());
  PlatformEnd();
  DisableScriptedMode();
}

INSTANTIATE_TEST_SUITE_P(Frames, BackBufferTest, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
