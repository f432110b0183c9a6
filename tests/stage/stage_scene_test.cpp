// The stage scene run whole in scripted mode: asset loading, the opening and closing fades,
// the pause key, F12, Esc and the window closing.
#include "stage/stage_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/fade_box.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "settings/volume_settings.h"
#include "stage/stage_bot.h"
#include "support/scene_fixture.h"

namespace {

using scene_test::FadeStrengths;

// Builds one frame's input with the given keys down and everything else as ScriptInput's defaults
// leave it.
ScriptInput Keys(std::initializer_list<int> codes) {
  ScriptInput in;
  for (int code : codes) in.keys[code] = 1;
  return in;
}

// Strengths expected for frames k = first..last of a fade.
std::vector<int> FadeIn(int first, int last) {
  // Both ends are included and k counts from 1, while recorded strengths are indexed from 0: a
  // fade that begins in frame 0 shows FadeInParam(k) at index k - 1.
  std::vector<int> v;
  for (int k = first; k <= last; ++k) v.push_back(FadeInParam(k));
  return v;
}

// Takes from..to with both ends included, so Slice(v, 0, 39) has 40 values. The range must lie
// inside v, which is why the tests assert the size first.
std::vector<int> Slice(const std::vector<int>& v, int from, int to) {
  return std::vector<int>(v.begin() + from, v.begin() + to + 1);
}

class StageSceneTest : public ::testing::Test {
 protected:
  // Runs once per test, not once per case: tests that loop over cases have to restore the shared
  // globals themselves.
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
    g_wavVolume = 255;
    g_nextScene = SCENE_STAGE;
    g_stageNumber = 1;
  }
  void TearDown() override {
    Stop();
    // The tap and the provider can refer to a test's locals, which are gone by now; left set, the
    // next test's stage would call into them.
    SetStageInputTap(nullptr);
    SetStageStartProvider(nullptr);
  }

  // Starts the scripted platform; after maxFrames presented frames the window closes.
  void Start(InputScript input, int maxFrames, bool logDrawCalls = true) {
    // Scripted mode is on before PlatformInit, and Stop undoes the two in reverse. Some tests
    // assign onFrame_ only after this call, so the hook has to reach the member itself and not a
    // copy taken here.
    scene_test::EnableScriptedVisit(std::move(input), maxFrames, logDrawCalls, onFrame_);
    ASSERT_EQ(PlatformInit(), 0);
    started_ = true;
  }
  // May be called repeatedly: the looping tests call it after each case, and TearDown calls it
  // again.
  void Stop() {
    if (!started_) return;
    PlatformEnd();
    DisableScriptedMode();
    started_ = false;
  }
  // Runs one stage to its end; the stage stays available for inspection.
  StageFire& RunStage() {
    // Stored in stage_ before Run, because input scripts and onFrame_ read stage_->state while the
    // stage is running.
    stage_ = std::make_unique<StageFire>();
    stage_->Run();
    return *stage_;
  }

  scene_test::GameDir dir_{true};
  std::unique_ptr<StageFire> stage_;
  std::function<void(int frame)> onFrame_;  // called after each presented frame
  bool started_ = false;
};

// The start each visit had and the generator when its first frame was about to run.
class StartWatcher : public StageInputTap {
 public:
  void StageStarted(StageFire& stage) override {
    starts.push_back(stage.start);
    states.push_back(SaveRandomState());
  }
  bool InputSampled() override { return true; }
  void StageEnded(StageFire& /*stage*/) override {}

  // The two lists run in parallel: entry i of each belongs to the i-th visit.
  std::vector<StageStart> starts;
  std::vector<RandomState> states;
};

// Reseeds the shared generator as a side effect, so it is called only after the watched stages
// have run.
RandomState SeededBy(uint32_t seed) {
  SeedRandom(seed);
  return SaveRandomState();
}

// Compares raw bytes, which is an equality test only as long as RandomState is plain data.
bool SameState(const RandomState& a, const RandomState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(StageSceneTest, EachStageSeedsTheGeneratorFromTheStartChosenForIt) {
  StartWatcher watcher;
  SetStageInputTap(&watcher);
  // Scripted: every stage from the scripted seed (1), whatever was drawn before it.
  for (int visit = 0; visit < 2; ++visit) {
    Start(nullptr, 30, false);
    // Moves the generator away from its state after start-up, so a match with SeededBy(1) can only
    // come from the stage seeding it again.
    for (int i = 0; i < 1000; ++i) RandomInt(7);
    RunStage();
    Stop();
  }
  // A provider's start, as a board's ticket would give.
  StageStart dealt;
  dealt.seed = 0xDEADBEEFu;
  dealt.ticket.fill('x');
  uint8_t askedMode = 9;
  SetStageStartProvider([&](uint8_t mode) {
    askedMode = mode;
    return dealt;
  });
  g_mode = MODE_EXTRA;
  Start(nullptr, 30, false);
  RunStage();
  Stop();
  // The provider's lambda holds references to askedMode and dealt, so it must not outlive this
  // test body.
  SetStageStartProvider(nullptr);
  SetStageInputTap(nullptr);

  ASSERT_EQ(watcher.starts.size(), 3u);
  EXPECT_EQ(watcher.starts[0].seed, 1u);
  EXPECT_EQ(watcher.starts[1].seed, 1u);
  EXPECT_EQ(watcher.starts[2].seed, dealt.seed);
  EXPECT_EQ(watcher.starts[2].ticket, dealt.ticket);
  EXPECT_EQ(askedMode, MODE_EXTRA);
  EXPECT_TRUE(SameState(watcher.states[0], SeededBy(1)));
  EXPECT_TRUE(SameState(watcher.states[1], SeededBy(1)));
  EXPECT_TRUE(SameState(watcher.states[2], SeededBy(dealt.seed)));
  EXPECT_EQ(stage_->start.seed, dealt.seed);
}

TEST_F(StageSceneTest, LoadsTheModesAssetsInOrderWithTheSoundVolume) {
  struct Case {
    uint8_t mode;
    const char *background, *catcher, *action, *music;
  };
  const Case cases[] = {
      {MODE_NORMAL, "fire_BG.png", "brisca_normal.png", "brisca_action.png", "bgm.mp3"},
      {MODE_EXTRA, "fire_BG2.png", "ilvane_normal.png", "ilvane_action.png", "bgm2.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    g_mode = c.mode;
    g_wavVolume = 100;
    Start(nullptr, 1, false);
    // Drops what start-up logged, so the log's first line below is the first thing the stage
    // itself did.
    ClearScriptLog();
    RunStage();
    std::vector<std::string> images, sounds;
    std::string music;
    for (const std::string& line : ScriptLog()) {
      // rfind with position 0 is a starts-with test. The prefix has 18 characters, so substr(18)
      // leaves the path below res/img/, such as "text/score_number.png".
      if (line.rfind("LoadImage res/img/", 0) == 0) images.push_back(line.substr(18));
      if (line.rfind("LoadSound ", 0) == 0 || line.rfind("SetSoundVolume ", 0) == 0) {
        sounds.push_back(line);
      }
      if (line.rfind("StartMusic ", 0) == 0) music = line;
    }
    EXPECT_EQ(images,
              (std::vector<std::string>{
                  c.background, c.catcher, c.action, "text/score_number.png", "gameover.png",
                  "miss.png", "miss_skull.png", "bound_effect.png", "box.png", "tesh_G.png",
                  "tesh_B.png", "tesh_R.png", "cross.png", "skull.png", "star.png", "budda.png"}));
    // Load and volume lines are collected in one list, so the comparison also demands that each
    // sound gets its volume right after its own load, before the next one is loaded.
    std::vector<std::string> expected;
    for (const char* file : kStageSoundFiles) {
      expected.push_back(std::string("LoadSound ") + file + " 3");
      expected.push_back(std::string("SetSoundVolume 100 ") + file);
    }
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(music, std::string("StartMusic res/bgm/") + c.music + " 3");
    EXPECT_EQ(ScriptLog().front(), "SetWindowTitle Kessaria");
    for (int slot = 0; slot < IMG_COUNT; ++slot) EXPECT_GE(stage_->state.images[slot], 0);
    for (int slot = 0; slot < SE_COUNT; ++slot) EXPECT_GE(stage_->state.sounds[slot], 0);
    Stop();
  }
}

TEST_F(StageSceneTest, OpeningFadeRunsFortyFramesThenNoBoxIsQueued) {
  Start(nullptr, 45);
  RunStage();
  const std::vector<int> strengths = FadeStrengths();
  ASSERT_EQ(strengths.size(), 45u);
  EXPECT_EQ(strengths[0], 248);
  EXPECT_EQ(strengths[39], 0);
  EXPECT_EQ(Slice(strengths, 0, 39), FadeIn(1, 40));
  // -1 stands for a frame in which no fade box was queued; 0 at index 39 is still a queued box,
  // with strength 0.
  EXPECT_EQ(Slice(strengths, 40, 44), std::vector<int>(5, -1));
  EXPECT_EQ(stage_->phase, PHASE_PLAY);
  EXPECT_EQ(g_nextScene, SCENE_EXIT) << "the window closed";
}

TEST_F(StageSceneTest, PauseHoldsTheOpeningFadeWhileTheGameRunsAndBlocksF12) {
  Start(
      [](int frame) {
        // P is down in frames 10 and 11 but counts as one press; if each frame counted, the pause
        // would be over at 11. F12 falls wholly inside the pause, which lasts until the press at
        // 30.
        if (frame == 10 || frame == 11 || frame == 30) return Keys({KEY_P});
        if (frame >= 20 && frame <= 22) return Keys({KEY_F12});
        return ScriptInput{};
      },
      45);
  std::vector<int> stepFrames;
  onFrame_ = [&](int) { stepFrames.push_back(stage_->state.stepFrame); };
  RunStage();
  const std::vector<int> strengths = FadeStrengths();
  ASSERT_EQ(strengths.size(), 45u);
  // The frame with the press still advances; the fade stands from the next frame on, and the
  // frame of the second press is still held.
  EXPECT_EQ(Slice(strengths, 0, 10), FadeIn(1, 11));
  EXPECT_EQ(Slice(strengths, 11, 30), std::vector<int>(20, FadeInParam(11)));
  // The fade resumes where it stood: frame 30 still shows k = 11 and frame 31 shows k = 12.
  EXPECT_EQ(Slice(strengths, 31, 39), FadeIn(12, 20));
  EXPECT_EQ(g_paused, 0);
  EXPECT_NE(stage_->phase, PHASE_LEAVE);
  // The game went on: the first step ended after 21 frames, in the middle of the pause.
  EXPECT_EQ(stepFrames[19], 20);
  EXPECT_EQ(stepFrames[20], 0);
  EXPECT_EQ(stepFrames[29], 9);
}

TEST_F(StageSceneTest, HeldF12KeepsTheClosingFadeAtItsFirstFrameAndALeaveRestartsIt) {
  Start(
      [](int frame) {
        // Unlike P, F12 acts in each frame it is down. Every such frame restarts the closing fade,
        // so it shows its first strength, 6, in frames 51 to 60 and moves on to 12 only in frame
        // 61.
        if ((frame >= 50 && frame <= 59) || frame == 70) return Keys({KEY_F12});
        return ScriptInput{};
      },
      500);
  RunStage();
  const std::vector<int> strengths = FadeStrengths();
  ASSERT_EQ(strengths.size(), 111u) << "ends after the restarted fade's 40th frame";
  EXPECT_EQ(strengths[50], -1) << "F12 is read after the fade controller";
  EXPECT_EQ(Slice(strengths, 51, 60), std::vector<int>(10, 6));
  EXPECT_EQ(strengths[61], 12);
  // Frame 60 shows k = 1, so frame 70 shows k = 11. The press in frame 70 makes frame 71 k = 1
  // again, and k = 40 falls on frame 110, the 111th frame.
  EXPECT_EQ(strengths[70], FadeOutParam(11));
  EXPECT_EQ(strengths[71], 6) << "a new leave request restarts the fade";
  EXPECT_EQ(strengths[110], 255);
  EXPECT_EQ(stage_->quit, 1);
  EXPECT_EQ(g_nextScene, SCENE_TITLE);
  EXPECT_EQ(g_stageNumber, 1);
}

TEST_F(StageSceneTest, PauseInTheFrameTheClosingFadeEndsKeepsTheNextStageBlack) {
  Start(
      [](int frame) {
        // F12 in frame 45 puts k = 1 of the closing fade in frame 46 and k = 40 in frame 85, the
        // very frame in which P is pressed.
        if (frame == 45) return Keys({KEY_F12});
        if (frame == 85 || frame == 100) return Keys({KEY_P});
        return ScriptInput{};
      },
      110);
  RunStage();
  ASSERT_EQ(ScriptFrame(), 86);
  EXPECT_EQ(g_nextScene, SCENE_TITLE);
  EXPECT_EQ(g_paused, 1);

  int stepFrameAt95 = -1;
  onFrame_ = [&](int frame) {
    if (frame == 95) stepFrameAt95 = stage_->state.stepFrame;
  };
  // There is no new Start, so the frame count, the script and g_paused carry over: this visit
  // begins paused at frame 86. Its opening fade waits at 255 until the press in frame 100 and
  // begins with k = 1 in frame 101.
  RunStage();
  const std::vector<int> strengths = FadeStrengths();
  ASSERT_EQ(strengths.size(), 110u);
  EXPECT_EQ(strengths[85], 255);
  EXPECT_EQ(Slice(strengths, 86, 100), std::vector<int>(15, 255));
  EXPECT_EQ(Slice(strengths, 101, 109), FadeIn(1, 9));
  // Frames 86 to 95 are ten steps of the new stage.
  EXPECT_EQ(stepFrameAt95, 10) << "the game runs behind the black screen";
  EXPECT_EQ(g_paused, 0);
}

TEST_F(StageSceneTest, EscEndsTheProgramAfterTheFrameInAnyPhase) {
  struct Case {
    const char* name;
    int f12, p, esc;
  };
  // -1 matches no frame, so that key is never pressed in the case.
  const Case cases[] = {
      {"opening", -1, -1, 5},
      {"play", -1, -1, 50},
      {"closing", 45, -1, 60},
      {"paused", -1, 50, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marker values: a leave by Esc before a finished game over must not write to either best.
    g_hiscore[MODE_NORMAL] = 7;
    g_hiscore[MODE_EXTRA] = 9;
    g_nextScene = SCENE_STAGE;
    Start(
        [c](int frame) {
          if (frame == c.f12) return Keys({KEY_F12});
          if (frame == c.p) return Keys({KEY_P});
          if (frame == c.esc) return Keys({KEY_ESCAPE});
          return ScriptInput{};
        },
        500, false);
    RunStage();
    // Frames count from 0: with Esc in frame 5, frames 0 to 5 are shown and the count stands at 6.
    EXPECT_EQ(ScriptFrame(), c.esc + 1) << "the Esc frame is completed and shown";
    EXPECT_EQ(stage_->quit, 1);
    EXPECT_EQ(g_nextScene, SCENE_EXIT);
    EXPECT_EQ(g_hiscore[MODE_NORMAL], 7);
    EXPECT_EQ(g_hiscore[MODE_EXTRA], 9);
    Stop();
    ResetSceneGlobals();
    ResetInputState();
  }
}

TEST_F(StageSceneTest, EscRecordsTheBestOnlyOnceTheGameOverDelayHasRunOut) {
  // The bot scores a few points, then the catcher stands still until three misses end the game.
  // Esc comes in the frame whose game-over step sees the delay at 300, or at 301.
  for (int escAfter : {299, 300}) {
    SCOPED_TRACE(escAfter);
    g_nextScene = SCENE_STAGE;
    // BotButtons takes the buttons it returned last time, so they are kept from frame to frame and
    // start empty for each game.
    int32_t held = 0;
    Start(
        [&, escAfter](int) {
          ScriptInput in;
          const StageState& s = stage_->state;
          // The script reads stepFrame before the frame advances it, so 299 here becomes 300 in
          // that frame's game-over step, and 300 becomes 301.
          if (s.gameOver && !s.gameOverDone && s.stepFrame == escAfter) {
            // Once three points are reached or a miss is running, the pads stay empty and the
            // remaining misses follow by themselves.
            in.keys[KEY_ESCAPE] = 1;
          } else if (!s.missActive && s.score < 3) {
            held = BotButtons(s, held);
            in.pads[0] = held;
          }
          return in;
        },
        20000, false);
    RunStage();
    const StageState& s = stage_->state;
    // Reaching the frame limit would also leave SCENE_EXIT behind, so the game over is checked on
    // its own.
    ASSERT_EQ(s.gameOver, 1) << "the game ended";
    ASSERT_GT(s.score, 0);
    EXPECT_EQ(g_nextScene, SCENE_EXIT);
    // At 300 the delay is still running and the best keeps its reset value of 0; at 301 the score
    // is recorded.
    EXPECT_EQ(g_hiscore[MODE_NORMAL], escAfter == 300 ? s.score : 0);
    EXPECT_EQ(g_hiscore[MODE_EXTRA], 0);
    Stop();
    ResetSceneGlobals();
    ResetInputState();
  }
}

TEST_F(StageSceneTest, ClosingTheWindowEndsTheStageAtOnce) {
  Start(
      [](int frame) {
        ScriptInput in;
        in.closeWindow = frame >= 10;
        return in;
      },
      500);
  RunStage();
  // The platform reports the close after frame 9 is shown; no further frame is drawn.
  EXPECT_EQ(ScriptFrame(), 10);
  // quit stays 0 here, whereas leaving by Esc or F12 sets it to 1; only g_nextScene tells of the
  // closed window.
  EXPECT_EQ(stage_->quit, 0);
  EXPECT_EQ(g_nextScene, SCENE_EXIT);
}

}  // namespace
