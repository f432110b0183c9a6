// The fire stage's rules on hand-built records: input, items, thresholds, speeds, the
// scheduler, the miss sequence and the game-over delay.
#include "stage/stage_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "platform/sound.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Sound names as the tests write them: the file name without its extension.
std::string SoundName(const std::string& path) {
  return fs::path(path).stem().string();
}

// A stage in scripted mode whose twelve sounds are loaded from empty files in a temporary
// folder, so that the platform log names every sound started.
class StageRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
    EnableScriptedMode(ScriptedConfig{});
    ASSERT_EQ(PlatformInit(), 0);
    stage_ = std::make_unique<StageFire>();
    for (int i = 0; i < SE_COUNT; ++i) {
      // The folder part of the game's path is dropped, so the file lands in the temporary folder
      // under the name that the expected sounds use.
      const std::string path = (dir_ / fs::path(kStageSoundFiles[i]).filename()).string();
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      s().sounds[i] = LoadSound(path.c_str(), 3);
      ASSERT_GE(s().sounds[i], 0) << path;
    }
    ResetStage(s());
    // ResetStage starts the music, and without this its log line would be there at the start of
    // every test.
    ClearScriptLog();
  }

  void TearDown() override {
    PlatformEnd();
    DisableScriptedMode();
  }

  StageState& s() { return stage_->state; }

  // The names of the sounds started since the last call, in order.
  std::vector<std::string> Sounds() {
    std::vector<std::string> names;
    for (const std::string& line : ScriptLog()) {
      // A match at index 0 means that the line begins with the text; 11 is the length of
      // "StartSound " with its space.
      if (line.rfind("StartSound ", 0) == 0) names.push_back(SoundName(line.substr(11)));
    }
    // The clearing is what makes "since the last call" work. It also drops the music lines, so a
    // test that needs Logged has to ask before it calls this.
    ClearScriptLog();
    return names;
  }

  bool Logged(const std::string& wanted) {
    for (const std::string& line : ScriptLog()) {
      if (line == wanted) return true;
    }
    return false;
  }

  // Runs the frame that ends the current step, with `held` down and nothing held before.
  void StepBoundary(int32_t held = 0) {
    // With nothing held before, every button in held counts as newly pressed in this frame.
    g_prevButtons = 0;
    g_buttons = held;
    // One frame short of the boundary: with 21 frames per step stepFrame becomes 20, and the tick
    // ends the step.
    s().stepFrame = s().framesPerStep - 1;
    TickStage(s());
    ASSERT_EQ(s().stepFrame, 0);
  }

  // The game part of one frame, decided as the stage's frame loop does.
  GameTick Frame() { return TickGame(s()); }

  TempFolder dir_{"stage_rules_"};
  std::unique_ptr<StageFire> stage_;
};

// The draws RandomInt(n) makes after SeedRandom(seed): floor(r * (n + 1) / 2^32).
struct Draws {
  explicit Draws(uint32_t seed) : mt(seed) {}
  int Next(int n) {
    // The product needs 64 bits, as a 32-bit one would overflow. The result runs from 0 to n
    // inclusive: with n 19 and a raw number of 2^31 it is 2^31 * 20 / 2^32 = 10.
    return static_cast<int>((uint64_t{mt()} * static_cast<uint64_t>(n + 1)) >> 32);
  }
  std::mt19937 mt;
};

TEST_F(StageRulesTest, ResetPreparesANewGameAndStartsTheModesMusic) {
  for (uint8_t mode : {MODE_NORMAL, MODE_EXTRA}) {
    g_mode = mode;
    StageState& st = s();
    // Dirties the fields that a new game must clear, so that the checks below cannot pass on
    // leftover zeros.
    st.score = 123;
    st.missCount = 2;
    st.missActive = st.gameOver = st.gameOverDone = 1;
    st.items[7] = ItemSlot{ITEM_SKULL, 9, 1};
    st.timeline[3] = TimelineCell{2, {1, 0, 0}};
    ResetStage(st);
    EXPECT_EQ(st.score, 0);
    EXPECT_EQ(st.missCount, 0);
    EXPECT_EQ(st.missActive + st.gameOver + st.gameOverDone, 0);
    // 21 in both modes, although Normal runs at 30 for a score of 0; the speed of the mode is
    // first worked out at the end of the first step.
    EXPECT_EQ(st.framesPerStep, 21);
    EXPECT_EQ(st.spawnsPerEvent, 5);
    // High enough for the first step boundary to be a spawn event at once.
    EXPECT_EQ(st.stepsSinceSpawn, 30);
    EXPECT_EQ(st.nextThreshold, 1);
    EXPECT_EQ(st.items[7].active, 0);
    // A cleared slot goes back to the first jumper kind and not to 0, so active is the field that
    // tells whether a slot is in use.
    EXPECT_EQ(st.items[7].kind, ITEM_JUMPER_G);
    EXPECT_EQ(st.items[7].step, 0);
    EXPECT_EQ(st.timeline[3].kind, 2) << "the timeline is left as it was";
    EXPECT_TRUE(Logged(mode == MODE_EXTRA ? "StartMusic res/bgm/bgm2.mp3 3"
                                          : "StartMusic res/bgm/bgm.mp3 3"));
    ClearScriptLog();
  }
}

TEST_F(StageRulesTest, ANewStageHasAnEmptyTimeline) {
  // Built without ResetStage, because a reset leaves the timeline alone; an empty one has to come
  // from the construction itself.
  StageFire stage;
  for (const TimelineCell& cell : stage.state.timeline) {
    EXPECT_EQ(cell.kind, 0);
    EXPECT_EQ(cell.need[0] | cell.need[1] | cell.need[2], 0);
  }
  // The state points back at the stage that holds it, so it belongs to that one object.
  EXPECT_EQ(stage.state.owner, &stage);
  EXPECT_EQ(stage.quit, 0);
}

TEST_F(StageRulesTest, CatcherFollowsPressesInOrder) {
  struct Case {
    int from;
    int32_t before, now;
    int to;
  };
  // Only bits that are in now and not in before act. With button 3 held and button 2 added, the
  // press is button 2 alone and the catcher goes to position 1. Presses are taken in the order
  // right, left, 1, 2, 3, so the last one that applies decides.
  const Case cases[] = {
      {0, 0, BTN_RIGHT, 1},
      {2, 0, BTN_RIGHT, 2},  // right at the right edge
      {2, 0, BTN_LEFT, 1},
      {0, 0, BTN_LEFT, 0},              // left at the left edge
      {2, 0, BTN_LEFT | BTN_RIGHT, 1},  // right first (nothing), then left
      {0, 0, BTN_LEFT | BTN_RIGHT, 0},  // right to 1, then left back to 0
      {1, 0, BTN_RIGHT | BTN_1, 0},     // a position button overrides the arrows
      {0, 0, BTN_LEFT | BTN_3, 2},
      {0, 0, BTN_1 | BTN_3, 2},  // two position buttons: the higher one wins
      {2, 0, BTN_1 | BTN_2, 1},
      {0, BTN_RIGHT, BTN_RIGHT, 0},  // held, not pressed
      {0, BTN_3, BTN_3, 0},
      {0, BTN_3, BTN_3 | BTN_2, 1},      // only the new bit counts
      {1, BTN_1, BTN_DOWN | BTN_UP, 1},  // other buttons do nothing
  };
  for (const Case& c : cases) {
    s().catcherPos = c.from;
    // Keeps every case inside a step, away from the item and scheduler work of a boundary.
    s().stepFrame = 0;
    g_prevButtons = c.before;
    g_buttons = c.now;
    TickStage(s());
    EXPECT_EQ(s().catcherPos, c.to)
        << "from " << c.from << " buttons " << c.before << " -> " << c.now;
  }
}

TEST_F(StageRulesTest, HoldingAButtonMovesOnce) {
  int32_t held = 0;
  for (int frame = 0; frame < 10; ++frame) {
    g_prevButtons = held;
    // Down for six frames and then released; the ten frames stay within the first step of 21.
    held = frame < 6 ? BTN_RIGHT : 0;
    g_buttons = held;
    TickStage(s());
  }
  EXPECT_EQ(s().catcherPos, 1);
  g_prevButtons = 0;
  g_buttons = BTN_RIGHT;
  TickStage(s());
  EXPECT_EQ(s().catcherPos, 2);
}

// One item, one step: what it scores, where it ends and what it plays.
TEST_F(StageRulesTest, EachKindAtEachStepOfItsArc) {
  // step is the value before the boundary, so a bounce at step 5 is listed as step 4. catcher is
  // where the catcher stands when the step ends.
  struct Case {
    int kind, step, catcher;
    int points;
    int stepAfter;
    bool activeAfter;
    int missPos;  // -1: no miss
    std::vector<std::string> sounds;
  };
  // The three bounces belong to positions 0, 1 and 2 in that order. A star, cross or skull that is
  // not caught gets step -60, -40 or -20 by position and leaves its slot three steps later, at
  // -57, -37 or -17. A miss clears all slots, which is why the step after it is 0. Position 3
  // stands for the box.
  const Case cases[] = {
      // Jumpers: bounced where the catcher stands, a miss where it does not.
      {1, 4, 0, 1, 5, true, -1, {"bound"}},
      {1, 4, 1, 0, 0, false, 0, {"miss"}},
      {1, 13, 1, 1, 14, true, -1, {"bound"}},
      {1, 20, 2, 1, 21, true, -1, {"bound"}},
      {1, 20, 0, 0, 0, false, 2, {"miss"}},
      {2, 11, 1, 1, 12, true, -1, {"bound"}},
      {2, 11, 0, 0, 0, false, 1, {"miss"}},
      {2, 16, 2, 1, 17, true, -1, {"bound"}},
      {3, 9, 1, 1, 10, true, -1, {"bound"}},
      {3, 12, 1, 0, 0, false, 2, {"miss"}},
      {1, 6, 2, 0, 7, true, -1, {}},  // between bounces nothing happens
      // Jumpers reach the box: saved without points, wherever the catcher is.
      {1, 25, 0, 0, 26, false, -1, {"teshget"}},
      {2, 19, 1, 0, 20, false, -1, {"teshget"}},
      {3, 15, 2, 0, 16, false, -1, {"teshget"}},
      // Rosario: 1, 5 and 5 points; falls without a miss.
      {4, 4, 0, 1, 5, true, -1, {"star_open"}},
      {4, 4, 1, 0, -60, true, -1, {"rosario_fall"}},
      {4, 11, 1, 5, 12, true, -1, {"rosario_bound"}},
      {4, 11, 2, 0, -40, true, -1, {"rosario_fall"}},
      {4, 16, 2, 5, 17, true, -1, {"rosario_bound"}},
      {4, 16, 0, 0, -20, true, -1, {"rosario_fall"}},
      {4, 19, 2, 0, 20, false, -1, {}},  // gone silently after its last arc
      {4, -59, 0, 0, -58, true, -1, {}},
      {4, -58, 0, 0, -57, false, -1, {}},
      {4, -38, 0, 0, -37, false, -1, {}},
      {4, -18, 0, 0, -17, false, -1, {}},
      // Skull: no points; falls when not caught; reaching the box is a miss.
      {5, 4, 0, 0, 5, true, -1, {"star_open"}},
      {5, 4, 2, 0, -60, true, -1, {"skull_fall"}},
      {5, 9, 1, 0, 10, true, -1, {"skull_bound"}},
      {5, 9, 0, 0, -40, true, -1, {"skull_fall"}},
      {5, 12, 2, 0, 13, true, -1, {"skull_bound"}},
      {5, 12, 1, 0, -20, true, -1, {"skull_fall"}},
      {5, 15, 0, 0, 0, false, 3, {"miss_skull"}},
      {5, -58, 1, 0, -57, false, -1, {}},
      {5, -18, 1, 0, -17, false, -1, {}},
  };
  for (const Case& c : cases) {
    // Clears the score, the miss and the slots of the case before, so each row stands alone.
    ResetStage(s());
    s().stepsSinceSpawn = 0;  // no spawn event
    s().catcherPos = c.catcher;
    s().items[0] = ItemSlot{c.kind, c.step, 1};
    // Called for its clearing; the result is not needed.
    Sounds();
    StepBoundary();
    const ItemSlot& item = s().items[0];
    const std::string where = "kind " + std::to_string(c.kind) + " step " + std::to_string(c.step);
    EXPECT_EQ(s().score, c.points) << where;
    EXPECT_EQ(item.step, c.stepAfter) << where;
    EXPECT_EQ(item.active != 0, c.activeAfter) << where;
    EXPECT_EQ(s().missActive != 0, c.missPos >= 0) << where;
    if (c.missPos >= 0) {
      EXPECT_EQ(s().missPos, c.missPos) << where;
      EXPECT_EQ(s().missKind, c.kind) << where;
      EXPECT_EQ(s().missStep, 0) << where;
    }
    EXPECT_EQ(Sounds(), c.sounds) << where;
  }
}

TEST_F(StageRulesTest, OfTwoMissesInOneStepTheLaterSlotWins) {
  struct Case {
    ItemSlot first, second;
    int catcher;
    int missPos, missKind;
    std::string sound;
  };
  // In both rows each of the two items is a miss by itself. In the first, the jumper comes down at
  // position 0 while the catcher is at 1, and the skull in the next slot reaches the box. Its
  // position and kind replace those of the jumper.
  const Case cases[] = {
      {{ITEM_JUMPER_G, 4, 1}, {ITEM_SKULL, 15, 1}, 1, 3, ITEM_SKULL, "miss_skull"},
      {{ITEM_SKULL, 15, 1}, {ITEM_JUMPER_R, 12, 1}, 0, 2, ITEM_JUMPER_R, "miss"},
  };
  for (const Case& c : cases) {
    ResetStage(s());
    s().stepsSinceSpawn = 0;
    s().catcherPos = c.catcher;
    s().items[0] = c.first;
    s().items[1] = c.second;
    Sounds();
    StepBoundary();
    EXPECT_EQ(s().missActive, 1);
    EXPECT_EQ(s().missPos, c.missPos);
    EXPECT_EQ(s().missKind, c.missKind);
    // One sound for two misses: it is picked after all slots are done, from the kind that was
    // kept.
    EXPECT_EQ(Sounds(), std::vector<std::string>{c.sound});
  }
}

TEST_F(StageRulesTest, ItemsAfterAMissStillScoreBeforeEverythingIsCleared) {
  StageState& st = s();
  st.stepsSinceSpawn = 0;
  st.catcherPos = 1;
  // One point short of 200, which is threshold 2 and one of those that take a miss back.
  st.score = 199;
  st.nextThreshold = 2;
  st.missCount = 1;
  // A step moves the timeline down by one cell, so this launch is expected in cell 0 afterwards.
  st.timeline[1] = TimelineCell{ITEM_JUMPER_B, {0, 0, 0}};
  st.items[0] = ItemSlot{ITEM_JUMPER_G, 4, 1};   // missed at position 0
  st.items[1] = ItemSlot{ITEM_JUMPER_B, 11, 1};  // bounced at position 1: 200 points
  st.items[2] = ItemSlot{ITEM_JUMPER_R, 15, 1};  // reaches the box
  StepBoundary();
  EXPECT_EQ(st.score, 200);
  EXPECT_EQ(st.missCount, 0) << "the earlier miss is taken back; the new one is not counted yet";
  EXPECT_EQ(st.nextThreshold, 3);
  EXPECT_EQ(st.missActive, 1);
  EXPECT_EQ(st.missPos, 0);
  // This fixes the order of work in a step: items by slot, then the threshold, and the miss last.
  // Handling the miss first would clear the slots and lose the point that reaches 200.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"bound", "teshget", "recover", "jingle", "miss"}));
  for (const ItemSlot& item : st.items) {
    ASSERT_EQ(item.active, 0);
    ASSERT_EQ(item.step, 0);
    ASSERT_EQ(item.kind, ITEM_JUMPER_G);
  }
  EXPECT_EQ(st.timeline[0].kind, ITEM_JUMPER_B) << "the timeline is kept through a miss";
}

TEST_F(StageRulesTest, ThresholdsPlayTheJingleAndTakeBackMissesAt200_500_800) {
  struct Case {
    int score, nextThreshold, missCount;
    int missCountAfter, nextThresholdAfter;
    std::vector<std::string> sounds;
  };
  // Threshold n is reached at n * 100 points. The bounce adds one, so 99 becomes 100 and passes
  // threshold 1, while 98 becomes 99 and passes none. Thresholds 2, 5 and 8 also lower missCount,
  // with the recover sound, if there is a miss to take back; 11 is past the last of them.
  const Case cases[] = {
      {99, 1, 1, 1, 2, {"bound", "jingle"}},
      {199, 2, 1, 0, 3, {"bound", "recover", "jingle"}},
      {199, 2, 0, 0, 3, {"bound", "jingle"}},
      {299, 3, 2, 2, 4, {"bound", "jingle"}},
      {499, 5, 2, 1, 6, {"bound", "recover", "jingle"}},
      {799, 8, 1, 0, 9, {"bound", "recover", "jingle"}},
      {899, 9, 1, 1, 10, {"bound", "jingle"}},
      {1099, 11, 2, 2, 12, {"bound", "jingle"}},
      {98, 1, 1, 1, 1, {"bound"}},
      // At most one threshold per step, even when the score is far past it.
      {299, 2, 1, 0, 3, {"bound", "recover", "jingle"}},
  };
  for (const Case& c : cases) {
    ResetStage(s());
    s().stepsSinceSpawn = 0;
    s().score = c.score;
    s().nextThreshold = c.nextThreshold;
    s().missCount = c.missCount;
    // A bounce at position 0, worth one point.
    s().items[0] = ItemSlot{ITEM_JUMPER_G, 4, 1};
    Sounds();
    StepBoundary();
    const std::string where = "score " + std::to_string(c.score);
    EXPECT_EQ(s().missCount, c.missCountAfter) << where;
    EXPECT_EQ(s().nextThreshold, c.nextThresholdAfter) << where;
    EXPECT_EQ(Sounds(), c.sounds) << where;
  }
}

TEST_F(StageRulesTest, SpeedFollowsTheScoreInEachMode) {
  struct Case {
    uint8_t mode;
    int score, framesPerStep, spawnsPerEvent;
  };
  // Within a hundred points the steps get shorter every 20 points, and each new hundred starts
  // slower again: Normal goes from 24 frames at 99 back to 28 at 100, Extra from 17 to 20. The
  // frames stop falling at 16 and 11, but the number of spawn attempts still grows, in Normal from
  // 25 at 1000 to 39 at 1580.
  const Case cases[] = {
      {MODE_NORMAL, 0, 30, 5},     {MODE_NORMAL, 19, 30, 5},    {MODE_NORMAL, 20, 28, 6},
      {MODE_NORMAL, 40, 27, 7},    {MODE_NORMAL, 60, 25, 8},    {MODE_NORMAL, 80, 24, 9},
      {MODE_NORMAL, 99, 24, 9},    {MODE_NORMAL, 100, 28, 7},   {MODE_NORMAL, 180, 22, 11},
      {MODE_NORMAL, 320, 24, 12},  {MODE_NORMAL, 340, 22, 13},  {MODE_NORMAL, 440, 21, 15},
      {MODE_NORMAL, 460, 19, 16},  {MODE_NORMAL, 560, 18, 18},  {MODE_NORMAL, 900, 16, 23},
      {MODE_NORMAL, 1000, 16, 25}, {MODE_NORMAL, 1580, 16, 39}, {MODE_EXTRA, 0, 21, 5},
      {MODE_EXTRA, 20, 20, 7},     {MODE_EXTRA, 99, 17, 13},    {MODE_EXTRA, 100, 20, 7},
      {MODE_EXTRA, 580, 12, 23},   {MODE_EXTRA, 600, 15, 17},   {MODE_EXTRA, 1000, 11, 25},
      {MODE_EXTRA, 1080, 11, 33},  {MODE_EXTRA, 2000, 11, 45},
  };
  for (const Case& c : cases) {
    g_mode = c.mode;
    ResetStage(s());
    s().stepsSinceSpawn = 0;
    s().score = c.score;
    // Threshold 100 means 10000 points, so no jingle or recovery mixes into these cases.
    s().nextThreshold = 100;
    StepBoundary();
    const std::string where =
        "mode " + std::to_string(c.mode) + " score " + std::to_string(c.score);
    EXPECT_EQ(s().framesPerStep, c.framesPerStep) << where;
    EXPECT_EQ(s().spawnsPerEvent, c.spawnsPerEvent) << where;
  }
}

TEST_F(StageRulesTest, FirstStepLasts21FramesAndTheSecondFollowsTheMode) {
  for (auto [mode, second] : {std::pair{MODE_NORMAL, 30}, std::pair{MODE_EXTRA, 21}}) {
    g_mode = mode;
    ResetStage(s());
    std::vector<int> boundaries;
    // Counting from 1 makes the recorded number equal to the frames run so far.
    for (int frame = 1; boundaries.size() < 2; ++frame) {
      const bool ended = TickStage(s());
      // TickStage returns true in exactly the frames that end a step, the ones that leave
      // stepFrame at 0.
      EXPECT_EQ(ended, s().stepFrame == 0) << "frame " << frame;
      if (s().stepFrame == 0) boundaries.push_back(frame);
    }
    EXPECT_EQ(boundaries[0], 21) << "mode " << int{mode};
    // No item can have bounced by then, so the score is 0 and these are the first speeds of each
    // mode.
    EXPECT_EQ(boundaries[1] - boundaries[0], second) << "mode " << int{mode};
  }
}

// A seed whose first attempt draws start cell 0.
uint32_t SeedStartingAtCell0() {
  // The loop needs no upper bound: a start cell is one of 20 values, so a fitting seed turns up
  // soon.
  for (uint32_t seed = 1;; ++seed) {
    Draws d(seed);
    // An attempt draws the kind first. This draw is thrown away so that the next one is the start
    // cell.
    d.Next(31);
    if (d.Next(19) == 0) return seed;
  }
}

TEST_F(StageRulesTest, FirstStepIsASpawnEventAndCell0LaunchesAtOnce) {
  const uint32_t seed = SeedStartingAtCell0();
  Draws d(seed);
  const int r = d.Next(31);
  // The 32 values are shared out as 16, 8, 4, 2 and 2, so half of the items are kind 1. A draw of
  // 25, for example, gives kind 3.
  const int kind = r < 16 ? 1 : r < 24 ? 2 : r < 28 ? 3 : r < 30 ? 4 : 5;
  SeedRandom(seed);
  for (int frame = 0; frame < 21; ++frame) TickStage(s());
  // The counter starts at 30 after a reset; 0 shows that the event took place.
  EXPECT_EQ(s().stepsSinceSpawn, 0);
  // The first attempt has taken cell 0, and later attempts of the same event cannot replace it, so
  // slot 0 holds the kind worked out above.
  EXPECT_EQ(s().items[0].active, 1);
  EXPECT_EQ(s().items[0].kind, kind);
  EXPECT_EQ(s().items[0].step, 1);
  // The reservation for the first bounce, five cells after the launch cell.
  EXPECT_EQ(s().timeline[5].need[0], 1);
}

TEST_F(StageRulesTest, OnAnEmptyTimelineAnAttemptPlacesItsItemAtTheStartCell) {
  for (uint8_t mode : {MODE_NORMAL, MODE_EXTRA}) {
    for (uint32_t seed : {1u, 7u, 42u, 2024u, 99999u}) {
      g_mode = mode;
      Draws d(seed);
      const int r = d.Next(mode == MODE_EXTRA ? 39 : 31);
      // In Extra mode the 40 values are split evenly, eight to a kind: 0 to 7 give kind 1 and 32
      // to 39 give kind 5.
      const int kind = mode == MODE_EXTRA ? r / 8 + 1
                       : r < 16           ? 1
                       : r < 24           ? 2
                       : r < 28           ? 3
                       : r < 30           ? 4
                                          : 5;
      // The second draw of the attempt, from 0 to 19. It has to come after the kind, as both read
      // the same number sequence.
      const int i0 = d.Next(19);
      StageFire fresh;
      SeedRandom(seed);
      ScheduleItem(fresh.state);
      const ItemArc& arc = kItemArcs[kind];
      const TimelineCell* t = fresh.state.timeline;
      const std::string where = "mode " + std::to_string(mode) + " seed " + std::to_string(seed);
      EXPECT_EQ(t[i0].kind, kind) << where;
      // Each bounce reserves its position in the cell where the item will come down. Kind 1
      // bounces at steps 5, 14 and 21, so a launch in cell 3 reserves cells 8, 17 and 24.
      EXPECT_EQ(t[i0 + arc.bounce[0]].need[0], 1) << where;
      EXPECT_EQ(t[i0 + arc.bounce[1]].need[1], 1) << where;
      EXPECT_EQ(t[i0 + arc.bounce[2]].need[2], 1) << where;
      // The totals show that the attempt wrote nothing else: one launch and three reservations in
      // the whole timeline.
      int kinds = 0, needs = 0;
      for (const TimelineCell& c : fresh.state.timeline) {
        kinds += c.kind != 0;
        needs += c.need[0] + c.need[1] + c.need[2];
      }
      EXPECT_EQ(kinds, 1) << where;
      EXPECT_EQ(needs, 3) << where;
    }
  }
}

TEST_F(StageRulesTest, EveryAttemptDrawsTwoNumbersEvenWhenItPlacesNothing) {
  for (TimelineCell& c : s().timeline) c.kind = ITEM_JUMPER_G;  // no free launch cell
  SeedRandom(5);
  for (int i = 0; i < 3; ++i) ScheduleItem(s());
  Draws d(5);
  // Three attempts of two draws each. The bound passed here does not matter, since each call uses
  // up one raw number whatever its range.
  for (int i = 0; i < 6; ++i) d.Next(19);
  // The seventh number of both sequences. If an attempt gave up before its second draw, the two
  // would be out of step here.
  EXPECT_EQ(RandomInt(1000), d.Next(1000));
  // An attempt that finds no place leaves no reservation behind.
  for (const TimelineCell& c : s().timeline) EXPECT_EQ(c.need[0] | c.need[1] | c.need[2], 0);
}

// A seed whose first attempt draws kind 1 in both modes and the given start cell.
uint32_t SeedForJumperGAt(int cell) {
  for (uint32_t seed = 1;; ++seed) {
    // Two generators, because the first raw number is read once with each mode's range. The second
    // raw number is the start cell in both modes, so checking it in one of them is enough.
    Draws normal(seed), extra(seed);
    if (normal.Next(31) < 16 && extra.Next(39) < 8 && normal.Next(19) == cell) return seed;
  }
}

TEST_F(StageRulesTest, NeighbouringBouncesAreRefusedOnlyInNormalMode) {
  constexpr int kStart = 3;
  const uint32_t seed = SeedForJumperGAt(kStart);
  struct Case {
    int offset, pos;  // a reservation at cell kStart + offset for position pos
    bool normalAtStart, extraAtStart;
  };
  // The new item in cell 3 comes down at offsets 5, 14 and 21, for positions 0, 1 and 2. Offsets 4
  // and 6 are the neighbours of its first bounce, 20 and 22 those of its last. Normal mode refuses
  // a cell that would put positions 0 and 2 next to each other; Extra mode looks at the bounce
  // cells alone.
  const Case cases[] = {
      {4, 2, false, true},   // position 2 just before the new position-0 bounce
      {6, 2, false, true},   // ... just after it
      {20, 0, false, true},  // position 0 just before the new position-2 bounce
      {22, 0, false, true},  // ... just after it
      {4, 0, true, true},    // other positions there do not matter
      {6, 1, true, true},    {20, 1, true, true},   {22, 2, true, true},
      {5, 1, false, false},  // the item's own bounce steps must be free in both modes
      {14, 0, false, false}, {21, 2, false, false},
  };
  for (const Case& c : cases) {
    for (uint8_t mode : {MODE_NORMAL, MODE_EXTRA}) {
      g_mode = mode;
      // A new stage for each run, so the timeline holds just the one reservation of this case.
      StageFire fresh;
      fresh.state.timeline[kStart + c.offset].need[c.pos] = 1;
      SeedRandom(seed);
      ScheduleItem(fresh.state);
      const bool atStart = fresh.state.timeline[kStart].kind == ITEM_JUMPER_G;
      EXPECT_EQ(atStart, mode == MODE_NORMAL ? c.normalAtStart : c.extraAtStart)
          << "mode " << int{mode} << " reservation at +" << c.offset << " pos " << c.pos;
      int placed = 0;
      for (const TimelineCell& cell : fresh.state.timeline) placed += cell.kind != 0;
      EXPECT_EQ(placed, 1) << "a refused cell moves the item to a later one";
    }
  }
  // A launch already in the start cell moves the item on as well.
  StageFire fresh;
  fresh.state.timeline[kStart].kind = ITEM_SKULL;
  SeedRandom(seed);
  ScheduleItem(fresh.state);
  EXPECT_EQ(fresh.state.timeline[kStart].kind, ITEM_SKULL);
  // The search goes on cell by cell, so with nothing else in the way the item lands in the very
  // next one.
  EXPECT_EQ(fresh.state.timeline[kStart + 1].kind, ITEM_JUMPER_G);
}

TEST_F(StageRulesTest, MissSequencesLastTheirFrames) {
  struct Case {
    int kind, pos, frames;
  };
  // At 21 frames a step these are 16, 14, 12 and 8 steps. A jumper that falls nearer to the box
  // has a shorter walk, two steps less for each position.
  const Case cases[] = {{ITEM_JUMPER_G, 0, 336},
                        {ITEM_JUMPER_B, 1, 294},
                        {ITEM_JUMPER_R, 2, 252},
                        {ITEM_SKULL, 3, 168}};
  for (const Case& c : cases) {
    ResetStage(s());
    s().missActive = 1;
    s().missKind = c.kind;
    s().missPos = c.pos;
    // ResetStage has just logged the same music line. Without this the check after the loop would
    // pass even if the miss did not bring the music back.
    ClearScriptLog();
    int frames = 0;
    int committedAt = -1;
    bool skipped = true;
    // The limit ends the loop if a miss never finishes; the frame check below then fails.
    while (s().missActive && frames < 1000) {
      if (TickMiss(s())) {
        // A second commit in the same miss would find committedAt already set.
        EXPECT_EQ(committedAt, -1) << "one commit";
        committedAt = frames;
      }
      // Raised after the tick, so a commit in the last frame was noted as frames - 1.
      ++frames;
      if (s().missStep >= 3 && s().missStep <= 9) skipped = false;
    }
    EXPECT_EQ(frames, c.frames) << "kind " << c.kind << " pos " << c.pos;
    EXPECT_EQ(committedAt, frames - 1) << "the commit is reported in the last frame";
    if (c.kind != ITEM_SKULL) {
      EXPECT_TRUE(skipped) << "a jumper miss never shows steps 3 to 9";
    }
    EXPECT_EQ(s().missCount, 1);
    EXPECT_EQ(s().missKinds[0], c.kind);
    EXPECT_EQ(s().stepFrame, 0);
    // Asked before Sounds, which clears the log.
    EXPECT_TRUE(Logged("StartMusic res/bgm/bgm.mp3 3")) << "the music comes back";
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
  }
}

TEST_F(StageRulesTest, TheThirdMissEndsTheGameAndLeaves300FramesLater) {
  StageState& st = s();
  st.score = 57;
  // One short of the three that end the game.
  st.missCount = 2;
  st.missActive = 1;
  st.missKind = ITEM_SKULL;
  st.missPos = 3;
  stage_->phase = PHASE_PLAY;
  int frame = 0;
  GameTick tick{};
  while (!st.gameOver) {
    tick = Frame();
    EXPECT_FALSE(tick.stepEnded);
    ++frame;
  }
  EXPECT_TRUE(tick.missCommitted) << "the committing frame reports the commit";
  // A skull miss takes its usual 8 steps of 21 frames; the game over does not shorten it.
  EXPECT_EQ(frame, 168);
  // Unlike an ordinary commit, the third one leaves the miss active, because the scene stays
  // visible under the game-over caption.
  EXPECT_EQ(st.missActive, 1);
  EXPECT_EQ(st.missCount, 3);
  EXPECT_EQ(st.missStep, 8) << "the committed value stays";
  EXPECT_EQ(st.stepFrame, 1) << "the game-over step already ran in the committing frame";
  // The music comes back after a miss only when the game goes on.
  EXPECT_FALSE(Logged("StartMusic res/bgm/bgm.mp3 3"));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"gameover"});
  const int committed = frame;
  while (!st.gameOverDone && frame < committed + 1000) {
    tick = Frame();
    EXPECT_FALSE(tick.stepEnded || tick.missCommitted);
    ++frame;
    if (!st.gameOverDone) {
      ASSERT_EQ(stage_->phase, PHASE_PLAY);
    }
  }
  // The committing frame already ran the first game-over tick and left stepFrame at 1. After 299
  // more frames it is 300, and the next tick ends the wait.
  EXPECT_EQ(frame - committed, 300);
  // Only the state was ticked, yet the phase of the stage around it has changed: the end of the
  // wait reaches it from there.
  EXPECT_EQ(stage_->phase, PHASE_LEAVE);
  EXPECT_EQ(g_hiscore[MODE_NORMAL], 57);
  EXPECT_EQ(st.stepFrame, 0);
  // A copy to compare with, since st itself goes on being ticked.
  const StageState done = st;
  // Once gameOverDone is set, more frames must not move the counters.
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(st.stepFrame, done.stepFrame);
  EXPECT_EQ(st.missStep, done.missStep);
}

TEST_F(StageRulesTest, BestScoreRisesOnlyWhenBeatenAndOnlyForTheMode) {
  struct Case {
    uint8_t mode;
    int score;
    int bestNormal, bestExtra;
    int afterNormal, afterExtra;
  };
  // A tie, 40 against 40, leaves the best score as it is. An Extra score of 70 beats 60 there and
  // does not touch Normal's 90.
  const Case cases[] = {
      {MODE_NORMAL, 50, 40, 90, 50, 90}, {MODE_NORMAL, 40, 40, 10, 40, 10},
      {MODE_NORMAL, 30, 40, 10, 40, 10}, {MODE_EXTRA, 70, 90, 60, 90, 70},
      {MODE_EXTRA, 60, 0, 60, 0, 60},    {MODE_EXTRA, 0, 5, 0, 5, 0},
  };
  for (const Case& c : cases) {
    g_mode = c.mode;
    g_hiscore[MODE_NORMAL] = c.bestNormal;
    g_hiscore[MODE_EXTRA] = c.bestExtra;
    s().score = c.score;
    // Set by the case before; it has to be cleared for the tick to do its work again.
    s().gameOverDone = 0;
    // The wait is at its end, so a single tick finishes the game and compares the score.
    s().stepFrame = 300;
    TickGameOver(s());
    EXPECT_EQ(s().gameOverDone, 1);
    EXPECT_EQ(g_hiscore[MODE_NORMAL], c.afterNormal) << "mode " << int{c.mode} << " " << c.score;
    EXPECT_EQ(g_hiscore[MODE_EXTRA], c.afterExtra) << "mode " << int{c.mode} << " " << c.score;
  }
}

TEST_F(StageRulesTest, ACommitAfterARecoveryOverwritesTheRecoveredEntry) {
  StageState& st = s();
  st.missCount = 1;
  st.missKinds[0] = ITEM_JUMPER_B;
  // With the one-point bounce below this reaches 200, threshold 2, which takes the miss back.
  st.score = 199;
  st.nextThreshold = 2;
  st.stepsSinceSpawn = 0;
  st.items[0] = ItemSlot{ITEM_JUMPER_G, 4, 1};
  StepBoundary();
  // Fatal, because the rest only means something if the recovery took place.
  ASSERT_EQ(st.missCount, 0);
  st.missActive = 1;
  st.missKind = ITEM_SKULL;
  CommitMiss(st);
  // missCount is also the index for the next entry. After the recovery it is 0, so the skull goes
  // into entry 0, over the jumper noted there, and the count becomes 1 again.
  EXPECT_EQ(st.missCount, 1);
  EXPECT_EQ(st.missKinds[0], ITEM_SKULL);
  EXPECT_EQ(st.missActive, 0);
}

}  // namespace
