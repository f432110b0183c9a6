// The game with a board in config.ini, played through the scripted platform: with the board
// stopped (it takes the connection and never answers) the program still ends within about a
// second of Esc, and the replay goes up at the next start under the configured name; with Url
// empty nothing is sent and no sent list is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/start_up.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/bot_script.h"
#include "support/board_client.h"
#include "support/board_process.h"
#include "support/scene_fixture.h"
#include "upload/sent_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaxFrames = 100000;

// One run of the program: with play, a first play's title and how-to page, a short game left
// with F12, and Esc on the title after it; else Esc on the first title. Esc waits (in real
// time, up to 20 s) until holdEsc says no more.
struct ProgramRun {
  explicit ProgramRun(bool play, std::function<bool()> holdEsc = nullptr)
      : script(Plan(play)), play(play), holdEsc(std::move(holdEsc)) {}
  static BotScriptPlan Plan(bool play) {
    BotScriptPlan plan;
    if (play) plan.titleKeys = {{0, 45, KEY_Z}, {0, 135, KEY_Z}};
    plan.leaveAfter = 300;
    return plan;
  }
  BotScript script;
  bool play;
  std::function<bool()> holdEsc;
  Clock::time_point holdSince{};
  Clock::time_point escAt{};
  int frame = 0;
};

ProgramRun* g_run = nullptr;

ScriptInput RunInput(int frame) {
  ProgramRun& r = *g_run;
  r.frame = frame;
  ScriptInput input = r.script.Input(frame);
  const bool lastTitle = !r.script.InStage() && r.script.TitleVisits() == (r.play ? 2 : 1);
  if (!lastTitle || r.script.VisitFrame() < 45) return input;
  if (r.holdEsc) {
    if (r.holdSince == Clock::time_point{}) r.holdSince = Clock::now();
    if (r.holdEsc() && Clock::now() - r.holdSince < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return input;
    }
  }
  if (r.escAt == Clock::time_point{}) r.escAt = Clock::now();
  return PressKey(KEY_ESCAPE);
}

// Runs the program in the current folder; the time from its Esc to its end.
Clock::duration RunProgram(ProgramRun& run) {
  ResetSceneGlobals();
  ResetInputState();
  g_run = &run;
  ScriptedConfig config;
  config.seed = 11;
  config.input = RunInput;
  config.onFlip = [](int frame) { return frame < kMaxFrames; };
  EnableScriptedMode(config);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  DisableScriptedMode();
  g_run = nullptr;
  EXPECT_LT(run.frame, kMaxFrames) << "the program ended on Esc";
  return Clock::now() - run.escAt;
}

void WriteBoardConfig(const std::string& url, const std::string& name) {
  std::ofstream("config.ini") << "[Board]\nUrl=" << url << "\nName=" << name << "\n";
}

bool StartBoard(test_support::BoardProcess& board, const fs::path& db) {
  return board.Start(KESSARIA_BOARD_PROGRAM, {"--db", db.string(), "--rate-limit", "0"});
}

std::vector<std::string> Replays() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it("replays", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.ends_with(".krp") && !name.starts_with("best-")) names.push_back(name);
  }
  return names;
}

TEST(BoardGame, AStoppedBoardHoldsNoQuitAndTheGameGoesUpAtTheNextStart) {
  scene_test::GameDir dir(true);
  test_support::BoardProcess stopped;
  ASSERT_TRUE(StartBoard(stopped, dir.path() / "stopped.sqlite"));
  stopped.Signal(SIGSTOP);
  WriteBoardConfig("http://127.0.0.1:" + std::to_string(stopped.Port()), "Eve & <Co>");
  ProgramRun first(true);
  const auto quit = RunProgram(first);
  EXPECT_LT(quit, std::chrono::milliseconds(1500)) << "quit waited on the board";
  const std::vector<std::string> kept = Replays();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(ReadSentList("replays").empty());
  stopped.Stop(SIGKILL);

  test_support::BoardProcess board;
  ASSERT_TRUE(StartBoard(board, dir.path() / "board.sqlite"));
  WriteBoardConfig("http://127.0.0.1:" + std::to_string(board.Port()) + "/", "Eve & <Co>");
  ProgramRun next(false, [] { return ReadSentList("replays").empty(); });
  RunProgram(next);
  EXPECT_EQ(ReadSentList("replays"), std::set<std::string>(kept.begin(), kept.end()));
  // The game deals itself no ticket: its run is kept as a free one.
  auto res = test_support::BoardClient(board.Port()).Get("/api/v1/boards/normal/free");
  ASSERT_TRUE(res);
  const auto runs = nlohmann::json::parse(res->body)["runs"];
  ASSERT_EQ(runs.size(), 1u) << res->body;
  EXPECT_EQ(runs[0]["name"], "Eve & <Co>");
}

TEST(BoardGame, WithUrlEmptyNothingIsSent) {
  scene_test::GameDir dir(true);
  WriteBoardConfig("", "Eve");
  testing::internal::CaptureStderr();
  ProgramRun run(true);
  RunProgram(run);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Replays().size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path("replays") / kSentListName));
  EXPECT_EQ(said.find("board"), std::string::npos) << said;
}

}  // namespace
