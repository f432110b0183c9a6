// Long seeded games of the fire stage: the scheduler's promises hold under any input, and the
// bot, which plays by them, never misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_bot.h"
#include "stage/stage_rules.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {

// Drives whole games through the tick functions, in Normal and in Extra mode, on the scripted
// platform. Each frame the tests put the last buttons in g_prevButtons and the new ones in
// g_buttons and then tick, because the rules act on the difference between the two. One test mixes
// bot moves with random buttons, compares the state on both sides of each step boundary and starts
// a new stage after a game over. The other lets the bot play alone and stops at the first miss.
class StagePlayTest : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
    // Set after the resets, so that they cannot put another mode in place of the parameter.
    g_mode = GetParam();
    EnableScriptedMode(ScriptedConfig{});
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }
};

std::string ModeName(const ::testing::TestParamInfo<uint8_t>& info) {
  return info.param == MODE_EXTRA ? "Extra" : "Normal";
}

// A fresh stage as the scene starts one, with no sounds loaded.
std::unique_ptr<StageFire> NewStage() {
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  ResetStage(stage->state);
  return stage;
}

bool IsBounceStep(const ItemSlot& item, int step) {
  const ItemArc& arc = kItemArcs[item.kind];
  return step == arc.bounce[0] || step == arc.bounce[1] || step == arc.bounce[2];
}

// Checks one step boundary against the state just before it; empty when all is well.
std::string CheckStep(const StageState& before, const StageState& after) {
  // Bounce tests are counted in the state before the step, since a miss empties all slots. A slot
  // at step 4 whose first bounce is step 5 counts, as the boundary moves it there.
  int tests = 0;
  for (const ItemSlot& item : before.items) {
    if (item.active && IsBounceStep(item, item.step + 1)) ++tests;
  }
  if (tests > 1) return std::to_string(tests) + " bounce tests in one step";
  int launched = 0, active = 0;
  for (const ItemSlot& item : after.items) {
    if (!item.active) continue;
    ++active;
    // A slot has step 1 right after the boundary that launched it, so this finds the new launches.
    if (item.step == 1) ++launched;
  }
  if (launched > 1) return std::to_string(launched) + " launches in one step";
  if (active > 26) return std::to_string(active) + " active slots";
  // Five points is the highest award for one bounce, and a step holds at most one bounce test.
  if (after.score - before.score > 5) {
    return "score rose by " + std::to_string(after.score - before.score);
  }
  // The limit of 30 cells is for launches; bounce reservations may lie further on, as they follow
  // their launch by several cells.
  for (int i = 30; i < kTimelineCells; ++i) {
    if (after.timeline[i].kind != 0) return "launch scheduled at cell " + std::to_string(i);
  }
  if (g_mode == MODE_NORMAL) {
    for (int i = 0; i + 1 < kTimelineCells; ++i) {
      const TimelineCell& a = after.timeline[i];
      const TimelineCell& b = after.timeline[i + 1];
      if ((a.need[0] && b.need[2]) || (a.need[2] && b.need[0])) {
        return "positions 0 and 2 reserved on neighbouring cells " + std::to_string(i);
      }
    }
  }
  return "";
}

TEST_P(StagePlayTest, SchedulerPromisesHoldUnderRandomInput) {
  constexpr int kStepsPerSkill = 40000;
  // Chance per frame that the player holds what the bot would; otherwise random buttons.
  const double skills[] = {0.5, 0.95, 0.999};
  std::mt19937 input(GetParam() + 11);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  int games = 0, misses = 0, recoveries = 0, bestScore = 0;
  SeedRandom(1234 + GetParam());
  for (double skill : skills) {
    auto stage = NewStage();
    // A pointer and not a reference, because a game over replaces the stage and this has to follow
    // it.
    StageState* s = &stage->state;
    StageState before{};
    int32_t held = 0;
    for (int steps = 0; steps < kStepsPerSkill;) {
      g_prevButtons = held;
      held = coin(input) < skill ? BotButtons(*s, held) : static_cast<int32_t>(input() & 0x7F);
      g_buttons = held;
      // Decided before the tick, which resets stepFrame: with 21 frames per step it holds at
      // stepFrame 20. Miss and game-over frames are left out, since stepFrame times those scenes
      // then.
      const bool boundary =
          !s->missActive && !s->gameOverDone && s->stepFrame + 1 >= s->framesPerStep;
      if (boundary) before = *s;
      const int missCount = s->missCount;
      TickGame(*s);
      if (boundary) {
        ++steps;
        const std::string fault = CheckStep(before, *s);
        ASSERT_EQ(fault, "") << "skill " << skill << " step " << steps << " score " << s->score;
        if (s->missActive) ++misses;
        if (s->missCount < missCount) ++recoveries;
      }
      ClearScriptLog();
      if (s->gameOverDone) {
        bestScore = std::max(bestScore, s->score);
        ++games;
        stage = NewStage();
        s = &stage->state;
        held = 0;
      }
    }
  }
  // The runs must have gone through misses, recoveries, game overs and high speeds.
  EXPECT_GT(games, 3);
  EXPECT_GT(misses, 10);
  EXPECT_GT(recoveries, 0);
  EXPECT_GE(bestScore, 1000);
}

TEST_P(StagePlayTest, BotPlays100000StepsWithoutAMiss) {
  SeedRandom(20240601 + GetParam());
  auto stage = NewStage();
  StageState& s = stage->state;
  int32_t held = 0;
  int steps = 0, bounced = 0;
  while (steps < 100000) {
    g_prevButtons = held;
    held = BotButtons(s, held);
    g_buttons = held;
    const int score = s.score;
    TickStage(s);
    if (s.stepFrame == 0) {
      ++steps;
      // A skull bounce gives no points, so it is not counted here.
      if (s.score != score) ++bounced;
      ClearScriptLog();
    }
    ASSERT_EQ(s.missActive, 0) << "miss at step " << steps << " score " << s.score << " kind "
                               << s.missKind << " position " << s.missPos;
  }
  EXPECT_GT(bounced, 30000) << "the bot must actually be playing";
  EXPECT_EQ(s.framesPerStep, GetParam() == MODE_EXTRA ? 11 : 16) << "top speed reached";
}

INSTANTIATE_TEST_SUITE_P(Modes, StagePlayTest, ::testing::Values(MODE_NORMAL, MODE_EXTRA),
                         ModeName);

}  // namespace
