// Stage drawing: item arcs, bounce effects, turning and fallen items, the box, the score, the
// miss marks and the miss scene, checked on the recorded drawing calls.
#include "stage/stage_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/scene.h"
#include "stage/stage_state.h"
#include "support/logged_platform.h"
#include "support/scene_fixture.h"

namespace {

using Ints = std::vector<int>;
// The tests give angles as multiples of this. The shortened literal is off by less than 1e-10,
// well inside the 1e-9 tolerance of the angle check.
constexpr double kQuarterTurn = 6.283185307 * 0.25;

class StageRenderTest : public LoggedPlatformTest {
 protected:
  void SetUp() override {
    LoggedPlatformTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before images are loaded.
    if (HasFatalFailure()) return;
    for (int slot = 0; slot < IMG_COUNT; ++slot) {
      const char* path = kStageImageFiles[slot];
      // The catcher and background slots take their path from tables of variants; the tests use
      // variant 0, which fixes the file names they look for.
      if (slot == IMG_CATCHER) path = kCatcherFiles[0];
      if (slot == IMG_CATCHER_ACTION) path = kCatcherActionFiles[0];
      if (slot == IMG_BACKGROUND) path = kBackgroundFiles[0];
      s_.images[slot] = LoadImage(path);
      ASSERT_GE(s_.images[slot], 0) << path;
    }
    s_.framesPerStep = 21;
  }

  // A state with one active item.
  void OneItem(int kind, int step, int f, int F) {
    // Always slot 0, so a second call in the same test replaces the item and does not add one.
    s_.items[0] = ItemSlot{kind, step, 1};
    s_.stepFrame = f;
    s_.framesPerStep = F;
  }

  // The calls that drew the given image file, in order.
  std::vector<DrawCall> Calls(void (*draw)(const StageState&), const std::string& image) {
    // Cleared first, so the result holds the calls of this one drawing pass. The matches are
    // copied out, which keeps them valid when a later call clears the log again.
    ClearScriptDrawCalls();
    draw(s_);
    std::vector<DrawCall> found;
    for (const DrawCall& call : ScriptDrawCalls()) {
      if (call.image == image) found.push_back(call);
    }
    return found;
  }

  scene_test::GameDir dir_{true};
  StageState s_{};
};

// Arguments of DrawImageRegion(x, y, srcX, srcY, w, h, image, 1, 0).
Ints Region(int x, int y, int srcX, int srcY, int w, int h) {
  // The image argument is left out, because a DrawCall keeps it apart, as a file name in its image
  // field.
  return {x, y, srcX, srcY, w, h, 1, 0};
}

TEST_F(StageRenderTest, JumpersFollowTheirArcs) {
  struct Case {
    int kind, step, f, F;
    int x, y, cell;
  };
  // x and y are the top left corner of the 100x100 cell, and cell is its source x in the image.
  // The arcs join up: kind 1 ends its launch at (93, 308) and starts the first bounce at (94,
  // 316).
  const Case cases[] = {
      {1, 1, 0, 21, 34, 47, 0},      // launch segment
      {1, 4, 20, 21, 93, 308, 0},    // end of the launch
      {1, 4, 29, 30, 93, 308, 0},    // the fraction of the step counts, not F
      {1, 5, 0, 21, 94, 316, 100},   // first bounce, rising
      {1, 9, 10, 21, 168, 64, 100},  // top of the first arc
      {1, 13, 20, 21, 243, 309, 0},  // falling to position 1
      {1, 25, 20, 21, 542, 305, 0},  // into the box
      {3, 7, 10, 20, 169, 176, 0},   // tops of the shorter arcs
      {2, 14, 10, 20, 319, 179, 0}, {2, 18, 10, 20, 469, 221, 0}, {3, 11, 0, 21, 294, 253, 100},
  };
  // Indexed by kind. Kinds start at 1, so entry 0 is a filler.
  const char* const images[] = {"", "res/img/tesh_G.png", "res/img/tesh_B.png",
                                "res/img/tesh_R.png"};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << c.kind << " step " << c.step << " f " << c.f << " F " << c.F);
    OneItem(c.kind, c.step, c.f, c.F);
    const std::vector<DrawCall> calls = Calls(DrawPlayField, images[c.kind]);
    // Fatal, because the lines below read calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "DrawImageRegion");
    EXPECT_EQ(calls[0].ints, Region(c.x, c.y, c.cell, 0, 100, 100));
  }
}

TEST_F(StageRenderTest, BounceEffectShowsEarlyThenLateCellInTheFirstHalfOfTheStep) {
  // Step 14 is the second bounce of kind 1, at position 1. With 21 frames the early cell lasts to
  // f 5 (5/21 is 0.24) and the late one to f 10 (10/21 is 0.48); at f 11 half of the step is over
  // and the effect is gone.
  for (int f = 0; f <= 20; ++f) {
    SCOPED_TRACE(f);
    OneItem(ITEM_JUMPER_G, 14, f, 21);
    ClearScriptDrawCalls();
    DrawPlayField(s_);
    const std::vector<DrawCall>& calls = ScriptDrawCalls();
    std::vector<DrawCall> effects;
    // If the jumper is not drawn at all, itemAt stays 0 and the order check below fails, as it
    // should.
    size_t effectAt = 0, itemAt = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].image == "res/img/bound_effect.png") {
        effects.push_back(calls[i]);
        effectAt = i;
      }
      if (calls[i].image == "res/img/tesh_G.png") itemAt = i;
    }
    if (f >= 11) {
      EXPECT_TRUE(effects.empty());
      continue;
    }
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].ints, Region(225, 304, f <= 5 ? 0 : 150, 0, 150, 150));
    EXPECT_LT(effectAt, itemAt) << "the effect lies under the item";
  }
  // Outside the first step of a bounce segment there is no effect.
  OneItem(ITEM_JUMPER_G, 15, 0, 21);
  EXPECT_TRUE(Calls(DrawPlayField, "res/img/bound_effect.png").empty());
}

TEST_F(StageRenderTest, StarsCrossesAndSkullsTurnAndLieWhereTheyFell) {
  struct Case {
    int kind, step, f;
    const char* image;
    int cx, cy;
    double angle;
  };
  // cx and cy are the centre of the turning image. They follow the jumpers' path: at step 5 a
  // jumper's corner is (94, 316), and half of its 100 pixel cell further lies (144, 366). Up to
  // the first bounce the item is drawn as a star. Negative steps are items on the ground, where
  // the step also tells the position: from -60 at x 144, from -40 at 294, from -20 at 444. There
  // the frame f no longer moves or turns them.
  const Case cases[] = {
      {ITEM_ROSARIO, 1, 0, "res/img/star.png", 84, 97, kQuarterTurn},
      {ITEM_ROSARIO, 4, 0, "res/img/star.png", 129, 265, 0.0},
      {ITEM_ROSARIO, 5, 0, "res/img/cross.png", 144, 366, kQuarterTurn},
      {ITEM_SKULL, 5, 0, "res/img/skull.png", 144, 366, kQuarterTurn},
      {ITEM_ROSARIO, -60, 7, "res/img/cross.png", 144, 449, kQuarterTurn},
      {ITEM_ROSARIO, -58, 20, "res/img/cross.png", 144, 449, kQuarterTurn},
      {ITEM_SKULL, -40, 3, "res/img/skull.png", 294, 449, 2 * kQuarterTurn},
      {ITEM_ROSARIO, -20, 0, "res/img/cross.png", 444, 449, kQuarterTurn},
      {ITEM_SKULL, -18, 0, "res/img/skull.png", 444, 449, kQuarterTurn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " step " << c.step);
    OneItem(c.kind, c.step, c.f, 21);
    const std::vector<DrawCall> calls = Calls(DrawPlayField, c.image);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "DrawImageRegionRotated");
    EXPECT_EQ(calls[0].ints, (Ints{c.cx, c.cy, 0, 0, 80, 80, 1, 0}));
    EXPECT_DOUBLE_EQ(calls[0].scale, 1.0);
    EXPECT_NEAR(calls[0].angle, c.angle, 1e-9);
  }
}

TEST_F(StageRenderTest, BoxOpensOnlyForAnItemInTheLastStepBeforeTheBox) {
  struct Case {
    int kind, step;
    uint8_t active;
    bool open;
  };
  // The opening steps are the last of each arc: 25 for kind 1, 19 for kinds 2 and 4, 15 for kinds
  // 3 and 5. One step earlier, on the ground or in an inactive slot, an item leaves the box
  // closed.
  const Case cases[] = {
      {ITEM_JUMPER_G, 25, 1, true},  {ITEM_JUMPER_G, 24, 1, false}, {ITEM_JUMPER_B, 19, 1, true},
      {ITEM_ROSARIO, 19, 1, true},   {ITEM_JUMPER_B, 18, 1, false}, {ITEM_JUMPER_R, 15, 1, true},
      {ITEM_SKULL, 15, 1, true},     {ITEM_SKULL, 14, 1, false},    {ITEM_ROSARIO, -58, 1, false},
      {ITEM_JUMPER_G, 25, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " step " << c.step);
    for (ItemSlot& item : s_.items) item = ItemSlot{};
    // Slot 7 lies behind a slot whose item does not open the box, so the result must come from
    // looking at all slots and not just the first active one.
    s_.items[7] = ItemSlot{c.kind, c.step, c.active};
    s_.items[3] = ItemSlot{ITEM_JUMPER_G, 10, 1};  // in the air elsewhere
    const std::vector<DrawCall> calls = Calls(DrawPlayField, "res/img/box.png");
    // The open box is the second column of the image, 200 pixels to the right. The back layer is
    // taken from the lower row and the front layer from the upper one.
    const int bx = c.open ? 200 : 0;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ints, Region(460, 231, bx, 250, 200, 250)) << "back layer";
    EXPECT_EQ(calls[1].ints, Region(460, 231, bx, 0, 200, 250)) << "front layer";
  }
}

TEST_F(StageRenderTest, PlayFieldLayersBackBoxCatcherItemsFrontBox) {
  s_.catcherPos = 2;
  s_.animFrame = 1;
  s_.items[0] = ItemSlot{ITEM_JUMPER_B, 19, 1};
  s_.items[1] = ItemSlot{ITEM_JUMPER_G, 10, 1};
  ClearScriptDrawCalls();
  DrawPlayField(s_);
  std::vector<std::string> order;
  for (const DrawCall& call : ScriptDrawCalls()) order.push_back(call.image);
  // The whole list is compared, so one extra call fails the test too. Items come in slot order,
  // and the front of the box comes last so that it covers an item dropping in.
  EXPECT_EQ(order, (std::vector<std::string>{"res/img/box.png", "res/img/brisca_normal.png",
                                             "res/img/tesh_B.png", "res/img/tesh_G.png",
                                             "res/img/box.png"}));
  // Catcher places are 150 pixels apart, so position 2 is at 225 + 150 = 375. The source x of 150
  // is animation frame 1.
  EXPECT_EQ(ScriptDrawCalls()[1].ints, Region(375, 304, 150, 0, 150, 150));
}

TEST_F(StageRenderTest, ScoreDigitsStandRightAligned) {
  struct Case {
    int score;
    std::vector<Ints> digits;
  };
  // Digits are drawn from the units upwards, each 40 pixels further left, with a source x of 60
  // times the digit. In 1234 the 4 comes first, at x 360 from source 240. A score of 0 still shows
  // one digit.
  const Case cases[] = {
      {0, {Region(360, 10, 0, 0, 60, 60)}},
      {1234,
       {Region(360, 10, 240, 0, 60, 60), Region(320, 10, 180, 0, 60, 60),
        Region(280, 10, 120, 0, 60, 60), Region(240, 10, 60, 0, 60, 60)}},
      {90, {Region(360, 10, 0, 0, 60, 60), Region(320, 10, 540, 0, 60, 60)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    s_.score = c.score;
    std::vector<Ints> drawn;
    for (const DrawCall& call : Calls(DrawStage, "res/img/text/score_number.png")) {
      drawn.push_back(call.ints);
    }
    EXPECT_EQ(drawn, c.digits);
  }
}

TEST_F(StageRenderTest, StageDrawsBackgroundFirstAndMissMarksFromTheRight) {
  s_.missCount = 2;
  s_.missKinds[0] = ITEM_SKULL;
  s_.missKinds[1] = ITEM_JUMPER_B;
  s_.missKinds[2] = ITEM_JUMPER_R;  // not committed: never drawn
  ClearScriptDrawCalls();
  DrawStage(s_);
  const std::vector<DrawCall>& calls = ScriptDrawCalls();
  ASSERT_FALSE(calls.empty());
  // Checked before the first use of Calls, which clears the recorded log.
  EXPECT_EQ(calls[0].image, "res/img/fire_BG.png");
  EXPECT_EQ(calls[0].ints, (Ints{0, 0, 0})) << "background is opaque";

  EXPECT_EQ(Calls(DrawStage, "res/img/miss.png")[0].ints, (Ints{550, -5, 1}));
  const std::vector<DrawCall> skull = Calls(DrawStage, "res/img/skull.png");
  ASSERT_EQ(skull.size(), 1u);
  // Marks are centred on points 60 pixels apart, whatever their size: the 80 pixel skull at (560,
  // 20) has its centre at (600, 60), the 100 pixel jumper at (490, 10) has it at (540, 60).
  EXPECT_EQ(skull[0].ints, Region(560, 20, 0, 0, 80, 80));
  const std::vector<DrawCall> jumper = Calls(DrawStage, "res/img/tesh_B.png");
  ASSERT_EQ(jumper.size(), 1u);
  EXPECT_EQ(jumper[0].ints, Region(490, 10, 200, 0, 100, 100));
  EXPECT_TRUE(Calls(DrawStage, "res/img/tesh_R.png").empty());

  s_.missCount = 0;
  EXPECT_TRUE(Calls(DrawStage, "res/img/miss.png").empty());
}

TEST_F(StageRenderTest, MissSceneShowsTheJumperLyingWalkingAndInTheBox) {
  s_.missActive = 1;
  s_.missKind = ITEM_JUMPER_G;
  s_.missPos = 1;
  s_.catcherPos = 1;
  struct Case {
    int missStep, f, x, cell;
  };
  // The jumper lies at its miss position up to step 2, walks to the box in steps 12 to 14 and is
  // inside from step 15. Step 13 at f 10 is 31 frames into the walk, half of the 62 frames up to
  // step 14 at f 20, and x 354 is about halfway between 244 and 465.
  const Case cases[] = {
      {0, 0, 244, 200},   {2, 20, 244, 200},  {12, 0, 244, 300},
      {13, 10, 354, 300}, {14, 20, 465, 300}, {15, 0, 489, 500},
      {17, 0, 489, 400},  {19, 3, 489, 500},  {23, 0, 489, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "miss step " << c.missStep << " f " << c.f);
    s_.missStep = c.missStep;
    s_.stepFrame = c.f;
    const std::vector<DrawCall> jumper = Calls(DrawStage, "res/img/tesh_G.png");
    ASSERT_EQ(jumper.size(), 1u);
    EXPECT_EQ(jumper[0].ints, Region(c.x, 379, c.cell, 0, 100, 100));
  }
  const std::vector<DrawCall> box = Calls(DrawStage, "res/img/box.png");
  // During a miss the box is one picture and not two layers. The state is still that of the last
  // case, step 23.
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].ints, Region(460, 231, 400, 0, 200, 250));
  EXPECT_EQ(Calls(DrawStage, "res/img/brisca_action.png")[0].ints,
            Region(225, 304, 0, 0, 150, 150));
  EXPECT_TRUE(Calls(DrawStage, "res/img/brisca_normal.png").empty());
}

TEST_F(StageRenderTest, GameOverKeepsTheMissSceneUnderTheCaption) {
  // A game over leaves missActive set, which is what keeps the miss scene on the screen.
  s_.missActive = 1;
  s_.gameOver = 1;
  s_.missStep = 23;
  s_.missCount = 3;
  s_.missKinds[0] = s_.missKinds[1] = s_.missKinds[2] = ITEM_JUMPER_R;

  s_.missKind = ITEM_JUMPER_R;
  ClearScriptDrawCalls();
  DrawStage(s_);
  const std::vector<DrawCall>& calls = ScriptDrawCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().image, "res/img/gameover.png");
  EXPECT_EQ(calls.back().ints, (Ints{120, 190, 1}));
  const std::vector<DrawCall> jumper = Calls(DrawStage, "res/img/tesh_R.png");
  ASSERT_EQ(jumper.size(), 4u) << "three marks and the boxed jumper";
  // The marks are drawn before the scene, so the boxed jumper is the fourth call.
  EXPECT_EQ(jumper[3].ints, Region(489, 379, 500, 0, 100, 100));

  // A skull miss shows only the box's skull look and the action catcher.
  s_.missKind = ITEM_SKULL;
  s_.missStep = 8;
  EXPECT_EQ(Calls(DrawStage, "res/img/box.png")[0].ints, Region(460, 231, 400, 250, 200, 250));
  // The three marks come from missKinds and stay; what is gone is the jumper of the scene, which
  // follows missKind.
  EXPECT_EQ(Calls(DrawStage, "res/img/tesh_R.png").size(), 3u);
  EXPECT_EQ(Calls(DrawStage, "res/img/brisca_action.png").size(), 1u);
}

TEST_F(StageRenderTest, DrawingChangesNothingAndReachesTheFramebuffer) {
  OneItem(ITEM_JUMPER_G, 4, 20, 21);
  s_.score = 77;
  StageState before;
  std::memcpy(&before, &s_, sizeof s_);
  SetDrawTarget(kDrawTargetBack);
  // A known colour under the drawing, so that a pixel which no image covers can be told apart.
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
  DrawStage(s_);
  // Byte for byte on purpose: memcpy took the padding too, so any changed byte is a write.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(&before, &s_, sizeof s_), 0);
  // The 2x2 stand-in jumper covers (93, 308) and (94, 309); next to it the dark blue shows.
  const uint32_t* pixels = FramebufferPixels();
  // Pixels are stored row by row, so (x, y) is at y * width + x. The fill colour reads back as
  // 0xFF000080, opaque with blue 128.
  EXPECT_EQ(pixels[309 * kScreenWidth + 94], 0xFFFF8040u);
  EXPECT_EQ(pixels[311 * kScreenWidth + 96], 0xFF000080u);
}

}  // namespace
