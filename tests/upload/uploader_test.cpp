// The game's board uploader against a real kessaria-board on loopback (SQLite): kept replays go
// up under the configured name; with the board away the uploader lets go within a second and
// sends at the next start; final answers are never sent again; a damaged board-sent.txt reads
// as nothing sent; without Url nothing starts; and with tickets one of each mode is kept on
// hand, or none when the board cannot be reached.
#include "upload/uploader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "replay/replay_bot.h"
#include "scene/scene.h"
#include "support/board_client.h"
#include "support/board_process.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"
#include "upload/sent_list.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every game recorded here has this length, so two replays differ only by mode and by the second
// argument of RecordBotReplay.
constexpr uint32_t kShortGame = 600;  // frames of bot play

// Every outcome an uploader reports, kept for the test to look at.
struct Outcomes {
  // Guards all, so that a report arriving on another thread cannot run into Corners copying it.
  std::mutex mutex;
  std::vector<BoardOutcome> all;
  // The returned sink holds a pointer to this object, so the object must outlive every uploader
  // given the sink. The tests declare their Outcomes before the uploader for that reason.
  BoardOutcomeSink Sink() {
    return [this](const BoardOutcome& o) {
      std::lock_guard lock(mutex);
      all.push_back(o);
    };
  }
  // Returns a copy made under the lock, in the order the outcomes were reported.
  std::vector<std::string> Corners() {
    std::lock_guard lock(mutex);
    std::vector<std::string> corners;
    for (const BoardOutcome& o : all) corners.push_back(o.corner);
    return corners;
  }
};

// Replaces a file that is already there. The folder must exist, as a stream does not create one.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class BoardUpload : public testing::Test {
 protected:
  void SetUp() override {
    replays_ = folder_ / "replays";
    fs::create_directories(replays_);
  }
  // The database lies in the test's own folder, and the fixture is built anew for each test, so no
  // board starts with the runs of another test.
  bool StartBoard(test_support::BoardProcess& board) {
    return board.Start(KESSARIA_BOARD_PROGRAM,
                       {"--db", (folder_ / "board.sqlite").string(), "--rate-limit", "0"});
  }
  // The address ends in a slash on purpose: BoardRunsAddress has to join it to the path without
  // doubling it.
  static BoardSettings Settings(int port, const std::string& name) {
    return {"http://127.0.0.1:" + std::to_string(port) + "/", name};
  }
  // The free runs of a mode: the uploader sends the replays as they are, with no ticket.
  static json Board(int port, const char* mode) {
    // A failed request gives a null json. Looking up "runs" in it gives null again, of size 0, so
    // the caller's check fails instead of throwing.
    auto client = test_support::BoardClient(port);
    auto res = client.Get(std::string("/api/v1/boards/") + mode + "/free");
    return res && res->status == 200 ? json::parse(res->body) : json();
  }

  // Outlives the boards and uploaders of a test body, which are locals and gone before the fixture
  // removes the folder.
  TempFolder folder_{"board-upload"};
  fs::path replays_;
};

TEST_F(BoardUpload, KeptReplaysGoUpUnderTheNameOnceEach) {
  test_support::BoardProcess board;
  ASSERT_TRUE(StartBoard(board));
  const auto normal = RecordBotReplay(MODE_NORMAL, 5, kShortGame);
  WriteFile(replays_ / "20261216-120000-normal-10.krp", normal);
  WriteFile(replays_ / "best-normal.krp", normal);  // the copy of the best is not sent
  Outcomes outcomes;
  {
    BoardUploader uploader(Settings(board.Port(), "Ann & <Bo>"), replays_, outcomes.Sink());
    ASSERT_TRUE(uploader.WaitIdle(20000));
    // A game kept while the game runs goes up too.
    WriteFile(replays_ / "20261216-120500-extra-20.krp",
              RecordBotReplay(MODE_EXTRA, 6, kShortGame));
    // Add gets only the name, which is looked up in the replay folder, so the file is written in
    // full first.
    uploader.Add("20261216-120500-extra-20.krp");
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  // Exactly two outcomes also shows that best-normal.krp was left alone: its bytes equal the first
  // replay's, so sending it would add a third outcome but no second run on the board.
  EXPECT_EQ(outcomes.Corners(), (std::vector<std::string>{"kept as a free run: no ticket",
                                                          "kept as a free run: no ticket"}));
  for (const char* mode : {"normal", "extra"}) {
    const json runs = Board(board.Port(), mode)["runs"];
    ASSERT_EQ(runs.size(), 1u) << mode;
    // The space, the ampersand and the angle brackets must come back unchanged after the trip
    // through the query string and the board's JSON.
    EXPECT_EQ(runs[0]["name"], "Ann & <Bo>");
  }
  EXPECT_EQ(ReadSentList(replays_), (std::set<std::string>{"20261216-120000-normal-10.krp",
                                                           "20261216-120500-extra-20.krp"}));

  // The next start sends nothing.
  Outcomes again;
  {
    // This uploader shares nothing with the first but the folder, so what it knows of earlier
    // sends must come from the list kept there.
    BoardUploader uploader(Settings(board.Port(), "Ann"), replays_, again.Sink());
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  EXPECT_TRUE(again.Corners().empty());
}

TEST_F(BoardUpload, ABoardThatDoesNotAnswerHoldsQuitUnderASecondAndTheReplayGoesUpLater) {
  // A port that takes connections into its backlog and never answers: the upload hangs.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still 0 here, so the system picks a free one; getsockname below reads back which.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  // accept is never called, yet the system completes connections into the backlog, so the uploader
  // connects and then waits for an answer.
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  WriteFile(replays_ / "20261216-130000-normal-10.krp",
            RecordBotReplay(MODE_NORMAL, 7, kShortGame));

  Outcomes outcomes;
  // Held by pointer so that reset can run the destructor at a chosen moment and its time can be
  // taken.
  auto uploader = std::make_unique<BoardUploader>(Settings(ntohs(address.sin_port), "Cy"), replays_,
                                                  outcomes.Sink());
  EXPECT_FALSE(uploader->WaitIdle(500));  // still waiting for an answer
  const auto before = std::chrono::steady_clock::now();
  uploader.reset();
  // The limit is one second plus 100 ms for a slow machine. Without a way to break off the
  // request, the destructor would wait for an answer that never comes.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1100));
  // From here on the same port refuses connections, which is what the next uploader meets at the
  // unchanged address.
  close(listener);
  // An upload that was broken off must not be listed as sent, or the replay would be skipped at
  // every later start.
  EXPECT_TRUE(ReadSentList(replays_).empty());

  // A board that is down: not reached, kept for later.
  Outcomes down;
  {
    BoardUploader uploader(Settings(ntohs(address.sin_port), "Cy"), replays_, down.Sink());
    // A board that is not reached still lets the uploader become idle; it does not keep trying for
    // as long as the replay is unsent.
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  EXPECT_EQ(down.Corners(), std::vector<std::string>{"board not reached - sent later"});

  test_support::BoardProcess board;
  ASSERT_TRUE(StartBoard(board));
  Outcomes later;
  {
    BoardUploader uploader(Settings(board.Port(), "Cy"), replays_, later.Sink());
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  // The replay file was written once, at the top: the third uploader finds it in the folder
  // because neither failed attempt put it on the sent list.
  EXPECT_EQ(later.Corners(), std::vector<std::string>{"kept as a free run: no ticket"});
  EXPECT_EQ(Board(board.Port(), "normal")["runs"][0]["name"], "Cy");
}

TEST_F(BoardUpload, WithTicketsOneOfEachModeIsOnHandAndTheNextFetchedOnceOneIsTaken) {
  test_support::BoardProcess board;
  ASSERT_TRUE(StartBoard(board));
  Outcomes outcomes;
  // The last argument turns tickets on. The replay folder is empty, so the waits below are for
  // tickets alone.
  BoardUploader uploader(Settings(board.Port(), "Ed"), replays_, outcomes.Sink(), true);
  ASSERT_TRUE(uploader.WaitIdle(20000));
  const auto normal = uploader.TakeTicket(MODE_NORMAL);
  const auto extra = uploader.TakeTicket(MODE_EXTRA);
  ASSERT_TRUE(normal && extra);
  EXPECT_EQ(normal->text.size(), 43u);
  EXPECT_NE(normal->text, extra->text);
  EXPECT_FALSE(uploader.TicketsOffline(MODE_NORMAL));
  // Taking a ticket makes the next one of that mode due, so the fetch has to finish before another
  // can be taken.
  ASSERT_TRUE(uploader.WaitIdle(20000));
  const auto again = uploader.TakeTicket(MODE_NORMAL);
  ASSERT_TRUE(again);
  EXPECT_NE(again->text, normal->text);
  EXPECT_FALSE(uploader.TakeTicket(2)) << "no such mode";

  // Without tickets the uploader asks for none.
  BoardUploader plain(Settings(board.Port(), "Ed"), replays_, outcomes.Sink());
  ASSERT_TRUE(plain.WaitIdle(20000));
  EXPECT_FALSE(plain.TakeTicket(MODE_NORMAL));
  // Not having asked differs from having failed to reach the board: only the latter counts as
  // offline.
  EXPECT_FALSE(plain.TicketsOffline(MODE_NORMAL));
  // Both uploaders report to this sink, so fetching tickets, unlike sending replays, produces no
  // outcome.
  EXPECT_TRUE(outcomes.Corners().empty());
}

TEST_F(BoardUpload, ABoardThatCannotBeReachedDealsNoTicketAndSaysSo) {
  // A port nothing listens on: every connection is refused at once.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  // The socket was bound only to learn a free port number. It never listened, and closing it
  // leaves the port with nobody behind it.
  close(probe);
  Outcomes outcomes;
  BoardUploader uploader(Settings(ntohs(address.sin_port), "Ed"), replays_, outcomes.Sink(), true);
  // Idle is reached although no ticket came: waiting for the next retry does not count as work.
  ASSERT_TRUE(uploader.WaitIdle(20000));
  EXPECT_FALSE(uploader.TakeTicket(MODE_NORMAL));
  EXPECT_TRUE(uploader.TicketsOffline(MODE_NORMAL));
  EXPECT_TRUE(uploader.TicketsOffline(MODE_EXTRA));
}

TEST_F(BoardUpload, RefusedAndKnownReplaysAreNeverSentAgain) {
  test_support::BoardProcess board;
  ASSERT_TRUE(StartBoard(board));
  const auto good = RecordBotReplay(MODE_NORMAL, 8, kShortGame);
  // Another game: the same game with a raised score would be the one already on the board.
  auto raised = RecordBotReplay(MODE_NORMAL, 9, kShortGame);
  // Adds 100 to the recorded score and leaves the recorded play as it was, so playing the replay
  // again gives a different score.
  test_support::PutReplay32(
      raised, test_support::ReplayScoreAt(raised),
      test_support::GetReplay32(raised, test_support::ReplayScoreAt(raised)) + 100);
  // Must follow the change of score, since it seals the bytes as they now stand. The replay is
  // then refused for how it plays (422) and not as a broken file (400).
  test_support::ResealReplay(raised);
  auto cut = good;
  cut.resize(cut.size() - 100);
  // The leading letters fix the order of sending, which the expected outcomes follow: a-good must
  // be stored before b-same can be a duplicate.
  WriteFile(replays_ / "a-good.krp", good);
  WriteFile(replays_ / "b-same.krp", good);      // 409
  WriteFile(replays_ / "c-raised.krp", raised);  // 422
  WriteFile(replays_ / "d-cut.krp", cut);        // 400
  Outcomes outcomes;
  {
    BoardUploader uploader(Settings(board.Port(), "Di"), replays_, outcomes.Sink());
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  EXPECT_EQ(
      outcomes.Corners(),
      (std::vector<std::string>{"kept as a free run: no ticket", "already on the board",
                                "board: does not play as recorded", "board refused the replay"}));
  // Reads all without the lock, which is fine once the uploader is gone. Index 3 is d-cut.krp, the
  // fourth in name order.
  EXPECT_NE(outcomes.all[3].line.find("truncated"), std::string::npos) << outcomes.all[3].line;
  // The list holds refused and duplicate replays as well as the stored one: it records final
  // answers, not successes.
  EXPECT_EQ(ReadSentList(replays_).size(), 4u);

  Outcomes again;
  {
    BoardUploader uploader(Settings(board.Port(), "Di"), replays_, again.Sink());
    ASSERT_TRUE(uploader.WaitIdle(20000));
  }
  EXPECT_TRUE(again.Corners().empty());
}

TEST_F(BoardUpload, ADamagedSentListReadsAsNothingSent) {
  // The best-copy name is there to show that the list stores whatever names it is given; leaving
  // such files out happens elsewhere.
  const std::set<std::string> names{"20261216-120000-normal-10.krp", "best-extra.krp"};
  ASSERT_TRUE(SaveSentList(replays_, names));
  EXPECT_EQ(ReadSentList(replays_), names);
  std::string good;
  {
    std::ifstream in(replays_ / kSentListName, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A good list is a first line with a version, one name per line, and "end" with the number of
  // names. Each entry breaks one of these rules: "count off by one" lists one name but ends with
  // 2. Cutting at 30 bytes keeps the 22-byte first line and 8 characters of a name. The noise is
  // given its length, 3 + 8 = 11, because it starts with a zero byte that would otherwise end the
  // string.
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"other first line", "kessaria board-sent 2\nend 0\n"},
      {"cut before the count", good.substr(0, good.rfind("end"))},
      {"cut in a name", good.substr(0, 30)},
      {"count off by one", "kessaria board-sent 1\na.krp\nend 2\n"},
      {"a path for a name", "kessaria board-sent 1\n../x.krp\nend 1\n"},
      {"bytes after the count", good + "z"},
      {"binary noise", std::string("\x00\xff\x13kessaria", 11)},
  };
  for (const auto& [what, text] : damaged) {
    // The unnamed stream is closed at the end of the statement, so the text is on file before the
    // list is read.
    std::ofstream(replays_ / kSentListName, std::ios::binary) << text;
    EXPECT_TRUE(ReadSentList(replays_).empty()) << what;
  }
  // The file has to go first, as a folder cannot be made under a name already in use.
  fs::remove(replays_ / kSentListName);
  fs::create_directory(replays_ / kSentListName);  // a folder in its place
  EXPECT_TRUE(ReadSentList(replays_).empty());
}

TEST_F(BoardUpload, WithoutAUsableUrlNothingStarts) {
  // StartBoardUploads is given no settings, so they come from config.ini in the current folder.
  // The checks in the loop are EXPECT, not ASSERT, so a failure still reaches the line that
  // restores the old folder.
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  const std::pair<const char*, const char*> configs[] = {
      {"no config.ini", nullptr},
      {"no section", "[Volume]\nMusic=10\n"},
      {"Url empty", "[Board]\nUrl=\nName=Ann\n"},
      {"not http", "[Board]\nUrl=file:///etc/passwd\nName=Ann\n"},
      {"no name", "[Board]\nUrl=http://127.0.0.1:9/\nName=\n"},
  };
  for (const auto& [what, text] : configs) {
    // Clears the previous case's file; removing one that is not there is no error, as in the first
    // round.
    fs::remove(folder_ / "config.ini");
    if (text) std::ofstream(folder_ / "config.ini") << text;
    // Gives an uploader something to send, so that a missing sent list means that nothing started.
    // The bytes need not be a real replay.
    WriteFile(replays_ / "20261216-140000-normal-10.krp", {1, 2, 3});
    EXPECT_EQ(StartBoardUploads(replays_), nullptr) << what;
    EXPECT_FALSE(fs::exists(replays_ / kSentListName)) << what;
  }
  fs::current_path(before);
}

TEST(BoardAnswer, AStoredRunSaysWhetherItIsRankedFreeOrHeld) {
  struct Case {
    const char* body;
    const char* note;  // what the game adds of its own
    const char* said;  // the corner message; the line is the file's name and it
  };
  // Pairs with the same body differ only in the note: "offline" is added to a free run's reason,
  // while a ranked run ignores it.
  const Case cases[] = {
      {R"({"id":1,"status":"ranked","rank":3})", "", "rank 3 on the board"},
      {R"({"id":1,"status":"ranked","rank":3})", "offline", "rank 3 on the board"},
      {R"({"id":1,"status":"free","reason":"no ticket"})", "", "kept as a free run: no ticket"},
      {R"({"id":1,"status":"free","reason":"no ticket"})", "offline",
       "kept as a free run: no ticket (offline)"},
      {R"({"id":1,"status":"free","reason":"ticket expired"})", "",
       "kept as a free run: ticket expired"},
      {R"({"id":1,"status":"free"})", "", "kept as a free run"},
      {R"({"id":1,"status":"held"})", "", "held for review"},
  };
  for (const Case& c : cases) {
    const BoardOutcome said = DescribeBoardAnswer("f.krp", 201, c.body, "", c.note);
    EXPECT_EQ(said.corner, c.said) << c.body << " " << c.note;
    EXPECT_EQ(said.line, std::string("kessaria: board: f.krp: ") + c.said) << c.body;
  }
}

TEST(BoardSettingsTest, TheAddressEncodesTheName) {
  // Unencoded, the ampersand would end the name and make x a parameter of its own. The slash at
  // the end of the address is not doubled.
  EXPECT_EQ(BoardRunsAddress({"https://board.example/", "Ann Lee&x=1"}),
            "https://board.example/api/v1/runs?name=Ann%20Lee%26x%3D1");
  // Encoding goes byte by byte, so the two UTF-8 bytes of one letter become %C3%A9, while ~ _ .
  // and - stay as they are.
  EXPECT_EQ(BoardRunsAddress({"http://h:8080", "\xc3\xa9~_.-"}),
            "http://h:8080/api/v1/runs?name=%C3%A9~_.-");
  // An empty string means that the settings can be used; otherwise the text is the problem, here a
  // space inside the address.
  EXPECT_EQ(BoardSettingsProblem({"http://h/", "a"}), "");
  EXPECT_NE(BoardSettingsProblem({"http://h/ x", "a"}), "");
}

}  // namespace
