// The whole program through the scripted platform: title, how-to page, a game played by the
// bot past 1000 points and lost, back to the title with the new best and the mode switch
// offered, Esc; hisc.sav then holds the best, and replays/ the game, which plays again headless
// to the same score in the same number of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "replay/replay_load.h"
#include "replay/replay_player.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/bot_script.h"
#include "stage/stage_scene.h"
#include "support/scene_fixture.h"

namespace {

constexpr int kTarget = 1000;
constexpr int kMaxFrames = 200000;

// The title, then the how-to page of a first play: start from each once its fade is done. The
// bot plays up to the target; F12 leaves once the game is over, and Esc ends the next title.
BotScriptPlan PlayerPlan() {
  BotScriptPlan plan;
  plan.titleKeys = {{0, 45, KEY_Z}, {0, 135, KEY_Z}, {1, 45, KEY_ESCAPE}};
  plan.keepPlaying = [](const StageState& s) { return s.score < kTarget; };
  return plan;
}

// What the player has seen and done so far.
struct Player {
  BotScript script{PlayerPlan()};
  int frame = 0;
  int stageFrames = 0;  // frames played in the stage
  int finalScore = 0;
  bool sawHowto = false;
  bool sawGameOver = false;
  bool titleShowedBest = false;
  bool titleOfferedSwitch = false;
  std::vector<int> bestDigits;  // digits drawn on the title after the game, units first
};

Player g_player;

ScriptInput PlayerInput(int frame) {
  Player& p = g_player;
  p.frame = frame;
  if (const StageState* s = RunningStageState()) {
    ++p.stageFrames;
    p.finalScore = s->score;
  }
  return p.script.Input(frame);
}

// Looks at each presented frame's drawing, then drops it.
bool WatchFrame(int) {
  Player& p = g_player;
  const bool afterGame = p.script.TitleVisits() > 1;
  std::vector<int> digits;
  for (const DrawCall& call : ScriptDrawCalls()) {
    if (call.op != "DrawImage" && call.op != "DrawImageRegion") continue;
    if (call.image == "res/img/howto.png") p.sawHowto = true;
    if (call.image == "res/img/gameover.png") p.sawGameOver = true;
    if (!afterGame) continue;
    if (call.image == "res/img/title_down.png") p.titleOfferedSwitch = true;
    if (call.image == "res/img/text/score_number.png") digits.push_back(call.ints[2] / 60);
  }
  if (afterGame && !digits.empty()) p.bestDigits = digits;
  ClearScriptDrawCalls();
  return p.frame < kMaxFrames;
}

TEST(EndToEndTest, FirstPlayThroughAGameBackToTheTitleAndTheBestIsSaved) {
  scene_test::GameDir dir(false);
  std::filesystem::copy(KESSARIA_SOURCE_DIR "/res", dir.path() / "res",
                        std::filesystem::copy_options::recursive);
  ResetSceneGlobals();
  ResetInputState();
  g_player = Player{};

  ScriptedConfig config;
  config.seed = 7;
  config.input = PlayerInput;
  config.onFlip = WatchFrame;
  config.logDrawCalls = true;
  EnableScriptedMode(config);
  const int exitCode = WinMain(nullptr, nullptr, nullptr, 0);
  DisableScriptedMode();

  const Player& p = g_player;
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(p.sawHowto);
  ASSERT_GT(p.stageFrames, 0) << "the game was started";
  EXPECT_GE(p.finalScore, kTarget);
  EXPECT_TRUE(p.sawGameOver);
  ASSERT_GE(p.script.LeftWithF12At(), 0)
      << "the game ended in game over within " << kMaxFrames << " frames";
  ASSERT_GE(p.script.TitleVisits(), 2) << "back to the title";
  EXPECT_LT(p.frame, kMaxFrames) << "the program ended on Esc";
  EXPECT_EQ(g_nextScene, SCENE_EXIT);

  std::vector<int> expected;
  for (int b = p.finalScore; b > 0; b /= 10) expected.push_back(b % 10);
  EXPECT_EQ(p.bestDigits, expected) << "the title shows the new best";
  EXPECT_TRUE(p.titleOfferedSwitch);

  const std::string bytes = scene_test::ReadFile(dir.path() / "hisc.sav").value_or("");
  ASSERT_EQ(bytes.size(), 15u);
  EXPECT_EQ(bytes.substr(0, 7), std::string("tovrek\0", 7));
  const auto le32 = [&](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return static_cast<int32_t>(v);
  };
  EXPECT_EQ(le32(7), p.finalScore);
  EXPECT_EQ(le32(11), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "config.ini"));

  // The game's replay, kept twice: under its time and score, and as the mode's best.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "replays")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "best-normal.krp");
  const std::string suffix = "-normal-" + std::to_string(p.finalScore) + ".krp";
  EXPECT_EQ(names[0].size(), 15 + suffix.size()) << names[0];
  EXPECT_TRUE(names[0].ends_with(suffix)) << names[0];
  EXPECT_EQ(scene_test::ReadFile(dir.path() / "replays" / names[0]),
            scene_test::ReadFile(dir.path() / "replays" / names[1]));

  std::vector<uint8_t> file;
  Replay replay;
  std::string error;
  ASSERT_TRUE(
      LoadReplayFile((dir.path() / "replays" / names[1]).string().c_str(), file, replay, error))
      << error;
  EXPECT_EQ(replay.score, p.finalScore);
  EXPECT_EQ(replay.frames, static_cast<uint32_t>(p.stageFrames));
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  const ReplayOutcome outcome = RunReplayHeadless(replay, *stage, false, nullptr);
  EXPECT_EQ(outcome.score, p.finalScore);
  EXPECT_EQ(outcome.frames, replay.frames);
  EXPECT_EQ(stage->quit, 1) << "the replay ends where the game did: its closing fade is over";
}

}  // namespace
