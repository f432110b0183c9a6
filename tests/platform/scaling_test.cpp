// The window's first size and the picture's rectangle in both scaling modes.
#include "platform/screen/scaling.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PlanCase {
  int width, height;
  ScalingMode mode;
  ScalingPlan expected;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " " << ScalingModeName(c.mode);
}

constexpr ScalingMode kSharp = ScalingMode::kSharp;
constexpr ScalingMode kFit = ScalingMode::kFit;

const PlanCase kPlanCases[] = {
    // Sharp: the largest whole multiple, centred with borders.
    {640, 480, kSharp, {{0, 0, 640, 480}, 0}},
    {1280, 960, kSharp, {{0, 0, 1280, 960}, 0}},
    {1920, 1080, kSharp, {{320, 60, 1280, 960}, 0}},
    {1000, 800, kSharp, {{180, 160, 640, 480}, 0}},
    {3840, 2160, kSharp, {{640, 120, 2560, 1920}, 0}},
    {1300, 481, kSharp, {{330, 0, 640, 480}, 0}},
    // Sharp in a window smaller than the picture: drawn as fit.
    {639, 480, kSharp, {{0, 0, 639, 479}, 1}},
    {320, 240, kSharp, {{0, 0, 320, 240}, 1}},
    // Fit: the largest 4:3 rectangle, by way of the smallest multiple at least as large.
    {640, 480, kFit, {{0, 0, 640, 480}, 0}},
    {1280, 960, kFit, {{0, 0, 1280, 960}, 0}},
    {1920, 1080, kFit, {{240, 0, 1440, 1080}, 3}},
    {2560, 1440, kFit, {{320, 0, 1920, 1440}, 0}},
    {1000, 800, kFit, {{0, 25, 1000, 750}, 2}},
    {700, 2000, kFit, {{0, 737, 700, 525}, 2}},
    {320, 240, kFit, {{0, 0, 320, 240}, 1}},
    {1, 1, kFit, {}},
    // Nothing to draw into.
    {0, 0, kSharp, {}},
    {0, 480, kFit, {}},
    {-5, 100, kSharp, {}},
};

class ScalingPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(ScalingPlanTest, PlacesThePicture) {
  const PlanCase& c = GetParam();
  const ScalingPlan plan = PlanScaling(c.width, c.height, c.mode);
  EXPECT_EQ(plan, c.expected) << plan.dest.x << "," << plan.dest.y << " " << plan.dest.w << "x"
                              << plan.dest.h << " upscale " << plan.upscale;
  // Whatever the area, the picture stays inside it and keeps 4:3 within a pixel.
  if (plan.dest.w > 0) {
    EXPECT_GE(plan.dest.x, 0);
    EXPECT_GE(plan.dest.y, 0);
    EXPECT_LE(plan.dest.x + plan.dest.w, c.width);
    EXPECT_LE(plan.dest.y + plan.dest.h, c.height);
    EXPECT_NEAR(plan.dest.w * 3, plan.dest.h * 4, 4);
  }
  // The second pass never scales the picture up: its target is at least as large as dest.
  if (plan.upscale > 0) {
    EXPECT_GE(plan.upscale * 640, plan.dest.w);
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, ScalingPlanTest, testing::ValuesIn(kPlanCases));

TEST(InitialWindowScale, LargestMultipleInNinetyPercentOfTheDisplay) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {
      {1920, 1080, 2}, {1920, 1040, 1},  // 90% of 1040 is 936: two multiples no longer fit
      {1280, 1024, 1}, {2560, 1600, 3}, {3840, 2160, 4}, {800, 600, 1},
      {640, 480, 1},   {320, 200, 1},   {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitialWindowScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

TEST(CappedWindowScale, AsAskedWhenItFitsElseTheLargestThatDoes) {
  struct Case {
    int asked, width, height, scale;
  };
  const Case cases[] = {
      {16, 1920, 1080, 2}, {3, 1920, 1080, 2}, {2, 1920, 1080, 2}, {1, 1920, 1080, 1},
      {16, 3840, 2160, 4}, {3, 2560, 1600, 3}, {2, 1280, 960, 2},  {2, 1279, 960, 1},
      {16, 320, 200, 1},   {5, 0, 0, 1},       {16, -1, -1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CappedWindowScale(c.asked, c.width, c.height), c.scale)
        << c.asked << " on " << c.width << "x" << c.height;
  }
}

}  // namespace
