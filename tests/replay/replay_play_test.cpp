// Replays of whole stage visits through the scripted platform: a game with random input is
// recorded, then played again headless and in the stage scene itself, and the record is the
// same at every frame; which visits are kept and how they are saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/replay_keeper.h"
#include "app/replay_watch.h"
#include "files/safe_file.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/scripted.h"
#include "replay/replay_load.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/bot_script.h"
#include "stage/stage_scene.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// Everything the rules keep about a stage visit, as numbers.
std::vector<int32_t> Fingerprint(const StageFire& stage) {
  const StageState& s = stage.state;
  // The order matters to a test below: the score is entry 11, counted from 0, and is read by that
  // index. Add new fields after it or change the index too.
  std::vector<int32_t> v = {stage.phase,     stage.quit,      stage.fade.count, g_paused,
                            s.stepFrame,     s.framesPerStep, s.spawnsPerEvent, s.stepsSinceSpawn,
                            s.missStep,      s.catcherPos,    s.animFrame,      s.score,
                            s.nextThreshold, s.missCount,     s.missActive,     s.gameOver,
                            s.gameOverDone,  s.missPos,       s.missKind};
  // At most three kinds are read, however high missCount is.
  for (int i = 0; i < s.missCount && i < 3; ++i) v.push_back(s.missKinds[i]);
  // Empty slots are left out, so stale values in them cannot make two equal games look different.
  // The length of the result therefore varies with the number of active items.
  for (const ItemSlot& item : s.items) {
    if (item.active) v.insert(v.end(), {item.kind, item.step});
  }
  for (const TimelineCell& cell : s.timeline) {
    v.insert(v.end(), {cell.kind, cell.need[0], cell.need[1], cell.need[2]});
  }
  return v;
}

// A player who mashes: arrows and Z, X, C change often, P now and then; F12 once at leaveAt.
InputScript RandomPlayer(uint32_t seed, int leaveAt) {
  // Held through shared pointers because the lambda's own captures are const when it is called,
  // and so that copies of the script go on with one sequence instead of each starting again.
  auto rng = std::make_shared<std::mt19937>(seed);
  auto held = std::make_shared<ScriptInput>();
  return [rng, held, leaveAt](int frame) {
    const int keys[] = {KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X, KEY_C, KEY_UP, KEY_P};
    for (int key : keys) {
      // The chance per frame that a key changes: 1 in 12, so a key stays up or down for about 12
      // frames on average, but 1 in 400 for P, or the game would be paused much of the time.
      const uint32_t odds = key == KEY_P ? 400 : 12;
      if ((*rng)() % odds == 0) held->keys[key] ^= 1;
    }
    ScriptInput in = *held;
    // F12 is set on the copy and not in held, so it is down for one frame only. A leaveAt of -1
    // matches no frame, and the player then never leaves this way.
    in.keys[KEY_F12] = frame == leaveAt ? 1 : 0;
    return in;
  };
}

class ReplayPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
  }
  void TearDown() override {
    // These hooks are global and may point to objects local to a test. A failed ASSERT returns
    // before the test's own cleanup, so they are cleared here as well.
    SetStageInputTap(nullptr);
    SetStageStartProvider(nullptr);
    SetReplaceFileHook(nullptr);
  }

  // Runs one stage visit in scripted mode; each presented frame's fingerprint is kept.
  std::vector<std::vector<int32_t>> Visit(InputScript input, uint32_t seed, int maxFrames,
                                          const std::function<void()>& run) {
    std::vector<std::vector<int32_t>> prints;
    ScriptedConfig config;
    config.seed = seed;
    config.input = std::move(input);
    config.onFlip = [&prints, maxFrames](int frame) {
      // Frames presented while no stage is running add no fingerprint, so the size of the result
      // is the number of stage frames.
      if (const StageState* s = RunningStageState()) prints.push_back(Fingerprint(*s->owner));
      // Returning false ends the run, which keeps a game that never finishes from hanging the
      // test. With maxFrames 5, frames 0 to 4 are presented and the flip of frame 4 returns false.
      return frame + 1 < maxFrames;
    };
    EnableScriptedMode(config);
    EXPECT_EQ(PlatformInit(), 0);
    run();
    PlatformEnd();
    DisableScriptedMode();
    return prints;
  }

  scene_test::GameDir dir_{true};
};

TEST_F(ReplayPlayTest, ARandomGamePlaysAgainToTheSameRecordAtEveryFrame) {
  struct Case {
    uint8_t mode;
    uint8_t pausedAtStart;
    uint32_t seed;
    bool dealt;  // the stage's start from a provider, with a ticket; else the scripted seed
  };
  // Between them the two cases cover both modes, a start with and without pause, and both sources
  // of the seed.
  for (const Case& c : {Case{MODE_NORMAL, 0, 11, false}, Case{MODE_EXTRA, 1, 12, true}}) {
    SCOPED_TRACE(int(c.mode));
    StageStart dealt;
    // For seed 12 this gives 0x5EED000C, which cannot be mistaken for the scripted seed, so the
    // check of replay.start.seed tells which of the two was recorded.
    dealt.seed = 0x5EED0000u + c.seed;
    dealt.ticket.fill('k');
    dealt.ticket[0] = '-';
    if (c.dealt) SetStageStartProvider([dealt](uint8_t) { return dealt; });
    // Must come before the held button and key are set below, or it would clear them again.
    ResetInputState();
    g_mode = c.mode;
    g_paused = c.pausedAtStart;
    // Held from before the stage: no press in its first frame, and the replay must know it.
    g_buttons = BTN_RIGHT;
    g_keys[KEY_P] = 1;

    ReplayRecorder recorder;
    SetStageInputTap(&recorder);
    const auto recorded = Visit(RandomPlayer(c.seed, 4000), c.seed, 20000, [] {
      auto stage = std::make_unique<StageFire>();
      stage->Run();
    });
    // Taken off before anything is played back, so that the watched visit cannot feed the recorder
    // whose file is being checked.
    SetStageInputTap(nullptr);
    SetStageStartProvider(nullptr);
    ASSERT_TRUE(recorder.Kept());
    // A game that ended after a few frames would make the comparisons below nearly worthless.
    ASSERT_GT(recorded.size(), 1000u);

    Replay replay;
    std::string error;
    const std::vector<uint8_t>& file = recorder.File();
    ASSERT_TRUE(ReadReplay(file.data(), file.size(), replay, error)) << error;
    EXPECT_EQ(replay.frames, recorded.size());
    // Entry 11 of a fingerprint is the score.
    EXPECT_EQ(replay.score, recorded.back()[11]);
    EXPECT_EQ(replay.start.version, 2);
    EXPECT_EQ(replay.start.seed, c.dealt ? dealt.seed : c.seed);
    EXPECT_EQ(replay.start.ticket, c.dealt ? dealt.ticket : ReplayTicket{});

    // Headless, as stage-sim --replay plays it.
    g_mode = 1 - c.mode;
    // The globals are set against the recording where they can be: the other mode, and no pause
    // although the second case began paused. The replay has to bring its own values.
    g_paused = 0;
    ResetInputState();
    std::vector<std::vector<int32_t>> headless;
    auto stage = std::make_unique<StageFire>();
    // Visit has already shut the platform down, so nothing is loaded here and the handles are
    // filled with -1 instead.
    std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
    std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
    const ReplayOutcome outcome = RunReplayHeadless(
        replay, *stage, false, [&](const GameTick&) { headless.push_back(Fingerprint(*stage)); });
    EXPECT_EQ(outcome.frames, replay.frames);
    EXPECT_EQ(outcome.score, replay.score);
    // The sizes are checked first because the loop indexes both lists by the same f. The loop then
    // stops at the first frame that differs and prints its number.
    ASSERT_EQ(headless.size(), recorded.size());
    for (size_t f = 0; f < recorded.size(); ++f) ASSERT_EQ(headless[f], recorded[f]) << f;

    // In the stage scene, as kessaria --replay plays it, with another seed and someone else
    // at the keys: only the file counts.
    g_mode = 1 - c.mode;
    g_paused = 0;
    ResetInputState();
    // Nobody is asked for a start: the file has it.
    int asked = 0;
    SetStageStartProvider([&asked](uint8_t) {
      ++asked;
      return StageStart{};
    });
    testing::internal::CaptureStdout();
    // Player seed, scripted seed and keys all differ from the recorded visit, so live input or a
    // fresh seed leaking into the replay would soon change a fingerprint.
    const auto watched =
        Visit(RandomPlayer(c.seed + 100, -1), c.seed + 7, 20000, [&] { WatchReplay(replay); });
    const std::string said = testing::internal::GetCapturedStdout();
    // The provider refers to the local counter, so it must be gone before this round of the loop
    // ends.
    SetStageStartProvider(nullptr);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(watched.size(), recorded.size());
    for (size_t f = 0; f < recorded.size(); ++f) ASSERT_EQ(watched[f], recorded[f]) << f;
    EXPECT_EQ(said, "kessaria: replay ended: score " + std::to_string(replay.score) + " in " +
                        std::to_string(replay.frames) + " frames, as recorded\n");
  }
}

// A file of format version 1 (the generator's words), as the game wrote them before version 2:
// the bot's game of seed 2027, 3600 frames, score 79.
TEST_F(ReplayPlayTest, AVersion1FilePlaysAsRecordedHeadlessAndWatched) {
  std::vector<uint8_t> bytes;
  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(KESSARIA_SOURCE_DIR "/tests/replay/data/bot-normal-v1.krp", bytes,
                             replay, error))
      << error;
  EXPECT_EQ(replay.start.version, 1);
  EXPECT_EQ(replay.score, 79);
  EXPECT_EQ(replay.frames, 3641u);
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  // No callback is given: only the final score and frame count are compared for this file.
  const ReplayOutcome outcome = RunReplayHeadless(replay, *stage, false, nullptr);
  EXPECT_EQ(outcome.score, 79);
  EXPECT_EQ(outcome.frames, 3641u);

  ResetInputState();
  testing::internal::CaptureStdout();
  // There is no player and the seed is unrelated to the file. The limit of 5000 leaves room for
  // all 3641 frames, so the visit ends because the replay does.
  Visit(nullptr, 3, 5000, [&] { WatchReplay(replay); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "kessaria: replay ended: score 79 in 3641 frames, as recorded\n");
}

TEST_F(ReplayPlayTest, EscWhileWatchingLeavesAtOnce) {
  ReplayRecorder recorder;
  SetStageInputTap(&recorder);
  // The recorded player leaves at frame 300, well after the Esc at frame 50 below, so the watching
  // is cut short and does not simply run out.
  Visit(RandomPlayer(5, 300), 5, 5000, [] { StageFire().Run(); });
  SetStageInputTap(nullptr);
  ASSERT_TRUE(recorder.Kept());
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplay(recorder.File().data(), recorder.File().size(), replay, error));
  testing::internal::CaptureStdout();
  const auto watched =
      Visit([](int frame) { return frame == 50 ? PressKey(KEY_ESCAPE) : ScriptInput{}; }, 5, 5000,
            [&] { WatchReplay(replay); });
  const std::string said = testing::internal::GetCapturedStdout();
  // Frames 0 to 50 are presented, the one with the key press included.
  EXPECT_EQ(watched.size(), 51u);
  // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
  EXPECT_EQ(said.rfind("kessaria: replay stopped after ", 0), 0u) << said;
  EXPECT_EQ(g_nextScene, SCENE_EXIT);
}

// Which visits of the scene loop's keeper end up in replays/, and what a failed save does.
TEST_F(ReplayPlayTest, KeepsVisitsOfAStepOrMoreAndReportsAFailedSaveOnce) {
  const fs::path replays = dir_.path() / "replays";
  // The length is given because the text holds NUL bytes: 6 letters, a NUL, the 5 and 7 more NULs
  // make 15. Without it the string would end after the letters.
  const std::string hiscore("tovrek\0\x05\0\0\0\0\0\0\0", 15);
  {
    // The inner block closes the stream, so the bytes are on disk before any visit starts.
    std::ofstream out(dir_.path() / "hisc.sav", std::ios::binary);
    out.write(hiscore.data(), 15);
  }
  struct Case {
    const char* name;
    InputScript input;
    int32_t bestBefore;
    bool failSave;
    // Names that begin with a date sort before best-normal.krp, because digits come before
    // letters.
    std::vector<std::string> expectedNames;  // file names in replays/, sorted, by a part
    bool reported;
  };
  const auto escAt = [](int at) {
    return [at](int frame) { return frame == at ? PressKey(KEY_ESCAPE) : ScriptInput{}; };
  };
  const auto f12At = [](int at) {
    return [at](int frame) { return frame == at ? PressKey(KEY_F12) : ScriptInput{}; };
  };
  // Frames 19 and 20 lie on either side of the first step, the point from which a visit is kept.
  // The cases with no input script run until the game is over, and differ only in the best score
  // they have to beat.
  const Case cases[] = {
      {"Esc before the first step", escAt(19), 0, false, {}, false},
      {"Esc after the first step", escAt(20), 0, false, {"-normal-0.krp"}, false},
      {"F12 later", f12At(100), 0, false, {"-normal-0.krp"}, false},
      {"a game over that beats the best",
       nullptr,
       0,
       false,
       {"-normal-", "best-normal.krp"},
       false},
      {"a game over that does not", nullptr, 1000, false, {"-normal-"}, false},
      {"a save that fails", f12At(100), 0, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files saved by the case before would otherwise be counted for this one.
    fs::remove_all(replays);
    ResetSceneGlobals();
    ResetInputState();
    // Set after ResetSceneGlobals, so the reset cannot undo it.
    g_hiscore[MODE_NORMAL] = c.bestBefore;
    // The unary plus turns the lambda into a plain function pointer, which the conditional needs
    // to find a common type with nullptr. The hook's false makes the replacing of the file fail.
    SetReplaceFileHook(c.failSave ? +[](const fs::path&) { return false; } : nullptr);
    ReplayKeeper keeper;
    SetStageInputTap(&keeper);
    testing::internal::CaptureStderr();
    Visit(c.input, 3, 20000, [] { StageFire().Run(); });
    const std::string err = testing::internal::GetCapturedStderr();
    SetStageInputTap(nullptr);
    SetReplaceFileHook(nullptr);

    std::vector<std::string> names;
    // Iterating over a missing folder throws, and a visit that is not kept may leave none behind.
    if (fs::exists(replays)) {
      for (const auto& e : fs::directory_iterator(replays))
        names.push_back(e.path().filename().string());
    }
    // A directory is listed in no particular order, while the expected names are matched by
    // position.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), c.expectedNames.size()) << err << testing::PrintToString(names);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_NE(names[i].find(c.expectedNames[i]), std::string::npos) << names[i];
    }
    if (c.reported) {
      // One newline means one line of report, even though the visit went on for many frames.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(err.rfind("kessaria: replay not saved: ", 0), 0u) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(scene_test::ReadFile(dir_.path() / "hisc.sav"), hiscore) << "never touched";
  }
}

TEST(ReplayFileName, TimeModeAndScore) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so month 11 is December and appears as 12 in the
  // name.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 6;
  when.tm_hour = 7;
  when.tm_min = 5;
  when.tm_sec = 9;
  // -1 lets mktime work out whether daylight saving applies. The fields are local time, so the
  // expected name holds in whatever time zone the test runs.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  EXPECT_EQ(ReplayFileName(t, MODE_NORMAL, 1234), "20261206-070509-normal-1234.krp");
  EXPECT_EQ(ReplayFileName(t, MODE_EXTRA, 0), "20261206-070509-extra-0.krp");
}

}  // namespace
