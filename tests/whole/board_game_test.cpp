// The game with a board in config.ini, played through the scripted platform: a game played in
// real time with the board up is ranked (or held for review) with the ticket the game fetched
// ahead; with the board down when the game starts the game is a free run and says it was
// offline; with the board stopped (it takes the connection and never answers) the program still
// ends within about a second of Esc, and the replay goes up at the next start under the
// configured name; with Url empty nothing is sent and no sent list is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "app/start_up.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "replay/replay_format.h"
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
// time, up to 20 s) until holdEsc says no more. With realTime the frames are paced at 60 a
// second, as a player's are, and the game is left as soon as it scores (the board keeps only
// runs that score; from a ticket's seed the first point may come later than 300 frames);
// atStage is called once, on the stage's first frame.
struct ProgramRun {
  explicit ProgramRun(bool play, std::function<bool()> holdEsc = nullptr, bool realTime = false)
      : script(Plan(play, realTime, score)),
        play(play),
        holdEsc(std::move(holdEsc)),
        realTime(realTime) {}
  static BotScriptPlan Plan(bool play, bool realTime, int& score) {
    BotScriptPlan plan;
    if (play) plan.titleKeys = {{0, 45, KEY_Z}, {0, 135, KEY_Z}};
    plan.leaveAfter = realTime ? 1800 : 300;
    plan.keepPlaying = [&score](const StageState& s) {
      score = s.score;
      return true;
    };
    return plan;
  }
  int score = 0;
  BotScript script;
  bool play;
  std::function<bool()> holdEsc;
  Clock::time_point holdSince{};
  Clock::time_point escAt{};
  int frame = 0;
  bool realTime;
  bool leftOnScore = false;
  Clock::time_point startedAt = Clock::now();
  std::function<void()> atStage;
};

ProgramRun* g_run = nullptr;

ScriptInput RunInput(int frame) {
  ProgramRun& r = *g_run;
  r.frame = frame;
  ScriptInput input = r.script.Input(frame);
  if (r.atStage && r.script.InStage()) std::exchange(r.atStage, nullptr)();
  if (r.realTime && r.script.InStage() && r.score > 0 && !r.leftOnScore) {
    r.leftOnScore = true;
    return PressKey(KEY_F12);
  }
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
  config.onFlip = [](int frame) {
    if (g_run->realTime) {
      std::this_thread::sleep_until(g_run->startedAt + frame * std::chrono::microseconds(16667));
    }
    return frame < kMaxFrames;
  };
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

// What the game said of its runs on standard error (each line ends with its corner message).
std::vector<std::string> BoardLines(const std::string& said) {
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("kessaria: board: ")) lines.push_back(line);
  }
  return lines;
}

// The ticket field of a kept replay (version 2): all '\0' when it names none.
std::string TicketOf(const std::string& name) {
  std::ifstream in(fs::path("replays") / name, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.size() < kReplayTicketOffset + kReplayTicketSize || bytes[8] != 2) return "?";
  return bytes.substr(kReplayTicketOffset, kReplayTicketSize);
}

TEST(BoardGame, AGamePlayedInRealTimeFromItsTicketIsRankedOrHeldForReview) {
  struct Case {
    const char* reviewTop;
    const char* status;  // the board's row of the run
    const char* said;    // the corner message
  };
  const Case cases[] = {
      {"0", "ranked", "rank 1 on the board"},
      {"10", "held", "held for review"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    scene_test::GameDir dir(true);
    test_support::BoardProcess board;
    ASSERT_TRUE(
        board.Start(KESSARIA_BOARD_PROGRAM, {"--db", (dir.path() / "b.sqlite").string(),
                                             "--rate-limit", "0", "--review-top", c.reviewTop}));
    WriteBoardConfig("http://127.0.0.1:" + std::to_string(board.Port()), "Tia");
    testing::internal::CaptureStderr();
    ProgramRun run(
        true, [] { return ReadSentList("replays").empty(); }, true);
    RunProgram(run);
    const std::vector<std::string> lines = BoardLines(testing::internal::GetCapturedStderr());
    const std::vector<std::string> kept = Replays();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(TicketOf(kept[0]).find('\0'), std::string::npos) << "the replay names its ticket";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(kept[0] + ": " + c.said)) << lines[0];
    // The board's first run.
    auto res = test_support::BoardClient(board.Port()).Get("/api/v1/runs/1");
    ASSERT_TRUE(res && res->status == 200);
    const auto row = nlohmann::json::parse(res->body);
    EXPECT_EQ(row["name"], "Tia");
    EXPECT_EQ(row["status"], c.status) << res->body;
  }
}

TEST(BoardGame, WithTheBoardDownAtTheStartTheGameIsAFreeRunThatSaysItWasOffline) {
  scene_test::GameDir dir(true);
  // A port of the board's own, free again once that board has ended.
  int port = 0;
  {
    test_support::BoardProcess first;
    ASSERT_TRUE(StartBoard(first, dir.path() / "first.sqlite"));
    port = first.Port();
  }
  WriteBoardConfig("http://127.0.0.1:" + std::to_string(port), "Uli");
  // The board comes up once the stage has started without a ticket: the game goes up to it.
  test_support::BoardProcess board;
  bool up = false;
  testing::internal::CaptureStderr();
  ProgramRun run(true, [] { return ReadSentList("replays").empty(); });
  run.atStage = [&] {
    up = board.Start(KESSARIA_BOARD_PROGRAM,
                     {"--db", (dir.path() / "board.sqlite").string(), "--rate-limit", "0"}, port);
  };
  RunProgram(run);
  const std::vector<std::string> lines = BoardLines(testing::internal::GetCapturedStderr());
  ASSERT_TRUE(up) << "the board came up on port " << port;
  const std::vector<std::string> kept = Replays();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(TicketOf(kept[0]), std::string(kReplayTicketSize, '\0'));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(kept[0] + ": kept as a free run: no ticket (offline)"))
      << lines[0];
  auto res = test_support::BoardClient(board.Port()).Get("/api/v1/boards/normal/free");
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["runs"].size(), 1u) << res->body;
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
