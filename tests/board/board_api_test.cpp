// The board server over loopback on a real database (SQLite or PostgreSQL, by the unit linked
// in): tickets dealt, and runs verified by playing them, ranked from a ticket or else free, and
// served back; every hostile request refused
// with its status and nothing stored; slow and flooding clients held off while the server
// keeps serving; CORS only for allowed origins; two servers on one database giving one board;
// and after a kill -9 in the middle of a load every run answered with 201 is still there.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "board/board_server.h"
#include "board/board_store.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "scene/scene.h"
#include "support/board_client.h"
#include "support/board_databases.h"
#include "support/board_process.h"
#include "support/board_tickets.h"
#include "support/child_command.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"

namespace {

using json = nlohmann::json;
using test_support::BoardClient;
using test_support::BoardProcess;
using test_support::PostRun;
using test_support::TicketedBotRun;

// Games are counted at 60 frames a second, the rate the ticket test uses to turn frames into
// milliseconds, so 3 * kMinute is 10800 frames of play.
constexpr uint32_t kMinute = 3600;  // frames

BoardProcess* g_server = nullptr;
std::string g_db;

// One server and one database serve every test of this suite, so runs stored by one test are still
// there for the next. Tests that come later therefore compare counts before and after, or ranks
// relative to each other, and do not expect fixed totals.
class BoardApi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_db = test_support::NewBoardDatabase("api");
    ASSERT_FALSE(g_db.empty());
    g_server = new BoardProcess;
    // Each option serves some test here: the limits of 0 let the suite post far more than a
    // limited client could, --review-top 0 lets a good run rank at once and not be held, the 1 s
    // read time-out and 4 workers set the scene for the slow clients, and the one allowed origin
    // is what the CORS test calls from.
    ASSERT_TRUE(g_server->Start(
        KESSARIA_BOARD_PROGRAM,
        {"--db", g_db, "--rate-limit", "0", "--ticket-limit", "0", "--review-top", "0",
         "--read-timeout", "1", "--workers", "4", "--allow-origin", "https://play.example"}));
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  static int Port() { return g_server->Port(); }

  // Every run of a mode's board (list "") or its free runs (list "/free"), best first.
  static std::vector<json> AllRuns(const char* mode, const char* list = "") {
    auto client = BoardClient(Port());
    std::vector<json> runs;
    // Pages are read 100 at a time, the largest limit the server takes, until one comes back
    // short. With 230 runs the offsets are 0, 100 and 200, and the last page of 30 ends the loop;
    // with exactly 200 an empty third page does. A failed request marks the test failed and
    // returns what was read so far.
    for (int offset = 0;; offset += 100) {
      auto res = client.Get("/api/v1/boards/" + std::string(mode) + list +
                            "?limit=100&offset=" + std::to_string(offset));
      EXPECT_TRUE(res && res->status == 200);
      if (!res || res->status != 200) return runs;
      const json page = json::parse(res->body)["runs"];
      for (const json& run : page) runs.push_back(run);
      if (page.size() < 100) return runs;
    }
  }
  static size_t CountAll() {
    // Ranked and free lists of both modes are added up because an accepted run lands on one or the
    // other. A held run would be on neither, so the count is complete only while the suite's
    // server runs with --review-top 0.
    return AllRuns("normal").size() + AllRuns("extra").size() + AllRuns("normal", "/free").size() +
           AllRuns("extra", "/free").size();
  }
  // A bot game from a ticket of the server's, aged so that it ranks when sent now.
  static std::vector<uint8_t> Ticketed(uint8_t mode, uint32_t seed, uint32_t botFrames) {
    auto client = BoardClient(Port());
    // TicketedBotRun takes the frames before the seed, the reverse of this method's own order.
    // Both values are uint32_t, so swapping them would still compile and give another game.
    return TicketedBotRun(client, g_db, mode, botFrames, seed);
  }
};

TEST_F(BoardApi, RunsArePlayedRankedAndServedBack) {
  auto client = BoardClient(Port());
  // Three games of the normal mode and one of the extra, each distinct.
  std::vector<std::vector<uint8_t>> games = {
      Ticketed(MODE_NORMAL, 11, kMinute), Ticketed(MODE_NORMAL, 12, 2 * kMinute),
      Ticketed(MODE_NORMAL, 13, kMinute / 2), Ticketed(MODE_EXTRA, 14, kMinute)};
  std::vector<json> answers;
  for (size_t i = 0; i < games.size(); ++i) {
    auto res = PostRun(client, games[i], "player " + std::to_string(i));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    answers.push_back(json::parse(res->body));
    EXPECT_EQ(answers.back()["status"], "ranked");
    EXPECT_EQ(res->get_header_value("Location"),
              "/api/v1/runs/" + std::to_string(answers.back()["id"].get<int64_t>()));
  }
  EXPECT_EQ(answers[3]["mode"], "extra");
  // Rank 1 holds because no earlier test has ranked a run in the extra mode. The exact count of
  // three normal runs below leans on the same thing, so this test has to stay ahead of the others
  // that add ranked runs.
  EXPECT_EQ(answers[3]["rank"], 1);
  // The longer the bot plays the more it scores: ranks follow.
  EXPECT_GT(answers[1]["score"], answers[0]["score"]);
  EXPECT_GT(answers[0]["score"], answers[2]["score"]);

  const std::vector<json> normal = AllRuns("normal");
  ASSERT_EQ(normal.size(), 3u);
  // Maps a place on the board to an index in games. The best is game 1 with 7200 frames, then game
  // 0 with 3600, then game 2 with 1800, which is also not the order they were sent in.
  const int order[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(normal[i]["rank"], i + 1);
    EXPECT_EQ(normal[i]["status"], "ranked");
    EXPECT_EQ(normal[i]["id"], answers[order[i]]["id"]);
    EXPECT_EQ(normal[i]["score"], answers[order[i]]["score"]);
    EXPECT_EQ(normal[i]["frames"], answers[order[i]]["frames"]);
    EXPECT_EQ(normal[i]["name"], "player " + std::to_string(order[i]));
    EXPECT_EQ(normal[i]["submitted"].get<std::string>().size(), 20u);  // 2026-12-16T20:03:42Z
  }
  // A page: the second run alone, with its rank.
  auto page = client.Get("/api/v1/boards/normal?limit=1&offset=1");
  ASSERT_TRUE(page && page->status == 200);
  // The rank counts from the top of the whole board and not of the page: with offset 1 the first
  // row shown has rank 2.
  EXPECT_EQ(json::parse(page->body)["runs"][0]["rank"], 2);

  // One run's row, and its replay as it was sent.
  const std::string id = std::to_string(answers[0]["id"].get<int64_t>());
  auto row = client.Get("/api/v1/runs/" + id);
  ASSERT_TRUE(row && row->status == 200);
  EXPECT_EQ(json::parse(row->body)["rank"], 2);
  EXPECT_EQ(json::parse(row->body)["status"], "ranked");
  EXPECT_EQ(json::parse(row->body)["name"], "player 0");
  auto krp = client.Get("/api/v1/runs/" + id + ".krp");
  ASSERT_TRUE(krp && krp->status == 200);
  EXPECT_EQ(krp->get_header_value("Content-Type"), "application/octet-stream");
  // The string is built from iterators, so zero bytes inside the replay are kept and the
  // comparison covers the whole file.
  EXPECT_EQ(krp->body, std::string(games[0].begin(), games[0].end()));

  // What is not there, and pages that cannot be.
  for (const char* path : {"/api/v1/runs/999999", "/api/v1/runs/999999.krp", "/api/v1/boards/other",
                           "/api/v1/runs/abc"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  // 0 and 101 sit just outside the allowed limits of 1 to 100. "1e3" begins with a digit, so a
  // parser that stopped at the first odd character would read it as 1; the whole value has to be a
  // number.
  for (const char* query : {"limit=0", "limit=101", "limit=x", "offset=-1", "offset=1e3"}) {
    auto res = client.Get(std::string("/api/v1/boards/normal?") + query);
    ASSERT_TRUE(res) << query;
    EXPECT_EQ(res->status, 400) << query;
  }
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST_F(BoardApi, EqualScoresRankByTheEarlierSubmission) {
  auto client = BoardClient(Port());
  // The same game with F12 one frame later: the same score from different bytes.
  const auto first = Ticketed(MODE_EXTRA, 21, 3 * kMinute);
  const auto second = Ticketed(MODE_EXTRA, 21, 3 * kMinute + 1);
  ASSERT_NE(first, second);
  // The game recorded second, which is also the longer one, is posted first. Rank by ticket age or
  // by length would put the other ahead, so only the order of submission explains the result.
  auto a = PostRun(client, second, "sent first");
  auto b = PostRun(client, first, "sent second");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->status, 201) << a->body;
  ASSERT_EQ(b->status, 201) << b->body;
  const json ja = json::parse(a->body);
  const json jb = json::parse(b->body);
  ASSERT_EQ(ja["score"], jb["score"]);
  // Only the difference is checked, since runs of other tests may stand above both. With equal
  // scores nothing can come between two consecutive submissions, so the later one is exactly one
  // place lower.
  EXPECT_EQ(jb["rank"].get<int>(), ja["rank"].get<int>() + 1);
  for (const json& run : AllRuns("extra")) {
    if (run["id"] == ja["id"]) {
      EXPECT_EQ(run["rank"], ja["rank"]);
    }
    if (run["id"] == jb["id"]) {
      EXPECT_EQ(run["rank"], jb["rank"]);
    }
  }
}

TEST_F(BoardApi, HostileRequestsAreRefusedAndNothingIsStored) {
  auto client = BoardClient(Port());
  // Recorded without a ticket, so once accepted it goes to the free list. It is the base of every
  // damaged case and is also sent whole with each bad name.
  const std::vector<uint8_t> good = RecordBotReplay(MODE_NORMAL, 31, kMinute);
  const size_t before = CountAll();

  struct Case {
    std::string name;
    std::vector<uint8_t> body;
    std::string player;
    int status;
    std::string reason;  // a part of the error
  };
  std::vector<Case> cases;
  for (const test_support::ReplayDamage& d : test_support::ReplayDamages()) {
    std::vector<uint8_t> bytes = good;
    d.damage(bytes);
    cases.push_back({d.name, bytes, "damaged", 400, d.reason});
  }
  std::vector<uint8_t> raised = good;
  test_support::PutReplay32(
      raised, test_support::ReplayScoreAt(raised),
      test_support::GetReplay32(raised, test_support::ReplayScoreAt(raised)) + 100);
  // With the checksum made again the file is well formed, so reading it finds nothing wrong. Only
  // playing the game shows that the score is 100 too high, which is why the status is 422 and not
  // the 400 of a broken file.
  test_support::ResealReplay(raised);
  cases.push_back({"score raised, checksum mended", raised, "cheat", 422, "does not play"});
  std::vector<uint8_t> longer = good;
  test_support::PutReplay32(
      longer, test_support::ReplayFramesAt(longer),
      test_support::GetReplay32(longer, test_support::ReplayFramesAt(longer)) + 60);
  // A longer game needs a longer last run too: the closing fade's input held on.
  ASSERT_LT(longer[longer.size() - 5], 0x80 - 60);  // the last run's one-byte length
  longer[longer.size() - 5] += 60;
  test_support::ResealReplay(longer);
  cases.push_back({"frames added after the end", longer, "cheat", 422, "does not play"});
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 100);
  cases.push_back({"cut", cut, "cut", 400, "truncated"});
  // One byte more than the cap, and all zeros, so it is no replay either. The answer has to be 413
  // and not 400: the size is judged before the contents.
  cases.push_back(
      {"a body over the cap", std::vector<uint8_t>(BoardBodyCap() + 1, 0), "big", 413, ""});
  const std::pair<const char*, const char*> badNames[] = {
      {"no name", ""},
      {"only spaces", " \t  "},
      {"21 characters", "abcdefghijklmnopqrstu"},
      {"21 characters of three bytes",
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82"
       "\xe3\x81\x82"},
      {"a line break", "bob\nalice"},
      {"a NUL", "bob\x01"},
      {"DEL", "bo\x7f"},
      {"a C1 control", "bo\xc2\x85x"},
      {"not UTF-8", "bo\xff"},
      {"an overlong slash", "\xc0\xaf"},
  };
  // The replay sent along is good, so a 400 that speaks of the name can only come from the name.
  // All these cases share the same bytes, which works because a refused run leaves no trace; a
  // stored one would turn the next post into a 409.
  for (const auto& [what, player] : badNames) {
    cases.push_back({std::string("name: ") + what, good, player, 400, "name"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = PostRun(client, c.body, c.player);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << res->body;
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value,
    // which fails the is_object check below and prints the body, where a throw would end the whole
    // test.
    const json body = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    EXPECT_NE(body["error"].get<std::string>().find(c.reason), std::string::npos) << res->body;
  }
  EXPECT_EQ(CountAll(), before);

  // Names with HTML and SQL quotes are names: stored as given and given back escaped by JSON.
  const std::string html = "<b>\"x\"</b>&amp;", sql = "'; DROP TABLE runs--";
  // The first post of the good replay with a good name. That it gets 201 also shows that none of
  // the refused posts above stored these bytes. The spaces around the name are there to be
  // trimmed.
  auto a = PostRun(client, good, "  " + html + "  ");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 201) << a->body;
  auto shown =
      client.Get("/api/v1/runs/" + std::to_string(json::parse(a->body)["id"].get<int64_t>()));
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->body.find("\\\"x\\\""), std::string::npos);  // quotes escaped in the JSON
  // A duplicate is known by its replay and not by its name: the same bytes under a new name get
  // 409. The next post therefore needs another seed, 32, to be a game of its own.
  auto twice = PostRun(client, good, "again");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 409) << twice->body;
  auto b = PostRun(client, RecordBotReplay(MODE_NORMAL, 32, kMinute), sql);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->status, 201) << b->body;
  // Two and not three, since the 409 in between stored nothing.
  EXPECT_EQ(CountAll(), before + 2);
  std::set<std::string> names;
  for (const json& run : AllRuns("normal", "/free")) names.insert(run["name"].get<std::string>());
  EXPECT_TRUE(names.count(html));  // trimmed, otherwise as given
  EXPECT_TRUE(names.count(sql));
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// A version 1 file as an old game wrote it: the same game, its generator's state in place of
// its seed.
std::vector<uint8_t> AsVersion1(const std::vector<uint8_t>& v2, void (*change)(RandomState&)) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplay(v2.data(), v2.size(), replay, error)) << error;
  // Only the start is altered, on a copy. Score, frames and input runs are passed on as read, so
  // with the generator's state left alone the version 1 file plays to the score it claims, and any
  // refusal in the test comes from what change did to the state.
  ReplayStart start = replay.start;
  start.version = 1;
  change(start.random);
  return BuildReplayFile(start, replay.score, replay.frames, replay.runCount,
                         std::vector<uint8_t>(replay.runs, replay.runs + replay.runBytes));
}

TEST_F(BoardApi, AVersion1GeneratorMustComeFromASeed) {
  auto client = BoardClient(Port());
  const std::vector<uint8_t> game = RecordBotReplay(MODE_NORMAL, 61, kMinute);
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(RandomState&);
    int status;
  } cases[] = {
      {"the seeded state as it was", [](RandomState&) {}, 201},
      {"all zero", [](RandomState& r) { std::fill(std::begin(r.words), std::end(r.words), 0u); },
       422},
      {"words chosen by hand",
       [](RandomState& r) {
         // Unsigned multiplication wraps around at 2^32, so the words look well mixed without
         // being a state that a seed leads to.
         for (uint32_t i = 0; i < kRandomWords; ++i) r.words[i] = i * 2654435761u;
       },
       422},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = PostRun(client, AsVersion1(game, c.change), "old file");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    // The untouched state is the control: it shows that version 1 files are still taken, so the
    // 422 of the other two is about their words and not about the format's age.
    if (c.status == 422) {
      EXPECT_NE(res->body.find("cannot come from a seed"), std::string::npos) << res->body;
    } else {
      EXPECT_EQ(json::parse(res->body)["status"], "free") << res->body;  // no ticket in it
    }
  }
}

TEST_F(BoardApi, TicketsAreDealtAndDecideWhichRunsRank) {
  auto client = BoardClient(Port());
  // A ticket: 32 random bytes as 43 characters of base64url, a seed, its mode and its life.
  auto dealt = client.Post("/api/v1/tickets?mode=extra");
  ASSERT_TRUE(dealt);
  ASSERT_EQ(dealt->status, 201) << dealt->body;
  const json ticket = json::parse(dealt->body);
  const std::string text = ticket["ticket"].get<std::string>();
  // 32 bytes are 256 bits and each character carries 6 of them: 42 characters hold 252, and a 43rd
  // takes the last 4. No padding is added.
  EXPECT_EQ(text.size(), 43u);
  EXPECT_EQ(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  EXPECT_TRUE(ticket["seed"].is_number_unsigned());
  EXPECT_EQ(ticket["mode"], "extra");
  EXPECT_EQ(ticket["expiresIn"], 900);
  // Kept by its hash alone: the text is a bearer secret.
  EXPECT_EQ(test_support::CheckRowCount(g_db, "tickets",
                                        "hash = " + test_support::TicketHashLiteral(text), 1),
            "");
  EXPECT_NE(json::parse(client.Post("/api/v1/tickets?mode=extra")->body)["ticket"], text);
  for (const char* query : {"", "?mode=", "?mode=other"}) {
    auto res = client.Post(std::string("/api/v1/tickets") + query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << query;
  }
  auto get = client.Get("/api/v1/tickets?mode=normal");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);

  // One case each: how its replay is made from a fresh ticket, and what the run becomes.
  constexpr int64_t kLifeMs = 900000, kLateMs = 300000;
  struct Case {
    const char* name;
    const char* ticketMode;
    // The replay from the ticket's text and seed; and how long ago the ticket was dealt, from
    // the replay's length in ms.
    std::function<std::vector<uint8_t>(const std::string&, uint32_t)> replay;
    // Given as a function because the limits move with the length of the replay, which is known
    // only once the replay has been recorded.
    std::function<int64_t(int64_t)> age;
    const char* reason;  // "" for ranked
  };
  const auto game = [](uint8_t mode, uint32_t seed) { return RecordBotReplay(mode, seed, 900); };
  // Always a game of the normal mode, whichever mode the ticket was dealt for. That is what makes
  // the case with an extra ticket a mismatch.
  const auto named = [&](const std::string& t, uint32_t seed) {
    return test_support::WithTicketText(game(MODE_NORMAL, seed), t);
  };
  // The least age at which a run still ranks: 98% of its playing time less one second. For 900
  // frames, 15000 ms, that is 14700 - 1000 = 13700 ms.
  const auto soonest = [](int64_t played) { return played * 98 / 100 - 1000; };
  // The greatest age at which a run still ranks: the ticket's life, the same 900 s as expiresIn
  // above, then the time to play the game and five minutes to send it. For 15000 ms of play that
  // is 1215000 ms.
  const auto latest = [&](int64_t played) { return kLifeMs + played + kLateMs; };
  // A ticket goes on ageing while the request travels, and the margins follow from that. Cases
  // that must be too early, or still in time, keep 2 s in hand so that a slow machine cannot push
  // them over the line. "At the soonest" and "a ms after the latest" need no margin, since extra
  // time only moves them further to the side they belong on.
  const Case cases[] = {
      {"no ticket", "normal", [&](const std::string&, uint32_t s) { return game(MODE_NORMAL, s); },
       soonest, "no ticket"},
      {"an unknown ticket", "normal",
       [&](const std::string&, uint32_t s) { return named(std::string(43, 'A'), s); }, soonest,
       "no ticket"},
      {"format version 1", "normal",
       [&](const std::string& t, uint32_t s) {
         // The ticket's text goes in first and the file is then rewritten as version 1. The run is
         // expected to count as one with no ticket although a valid one was dealt for it and its
         // age is right.
         std::vector<uint8_t> bytes = named(t, s);
         Replay replay;
         std::string error;
         EXPECT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error));
         ReplayStart start = replay.start;
         start.version = 1;
         return BuildReplayFile(start, replay.score, replay.frames, replay.runCount,
                                std::vector<uint8_t>(replay.runs, replay.runs + replay.runBytes));
       },
       soonest, "no ticket"},
      {"at the soonest", "normal", named, soonest, ""},
      {"2 s too soon", "normal", named, [&](int64_t p) { return soonest(p) - 2000; },
       "arrived too soon for its length"},
      {"at once", "normal", named, [](int64_t) { return 0; }, "arrived too soon for its length"},
      {"2 s before the latest", "normal", named, [&](int64_t p) { return latest(p) - 2000; }, ""},
      {"a ms after the latest", "normal", named, [&](int64_t p) { return latest(p) + 1; },
       "ticket expired"},
      {"a ticket of the other mode", "extra", named, soonest, "wrong mode"},
      {"another seed", "normal", [&](const std::string& t, uint32_t s) { return named(t, s + 1); },
       soonest, "seed is not the ticket's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a ticket of its own, since a ranked run spends the one it came from.
    const auto fresh = test_support::DealTestTicket(client, c.ticketMode);
    ASSERT_TRUE(fresh);
    const std::vector<uint8_t> bytes = c.replay(fresh->text, fresh->seed);
    // Widened to 64 bits before the multiplication, so that frames * 1000 cannot overflow. 900
    // frames give 15000 ms.
    const int64_t played = int64_t{test_support::ReplayFrames(bytes)} * 1000 / 60;
    // Ageing comes after the recording, because the age asked for is worked out from the replay's
    // length.
    ASSERT_EQ(test_support::AgeTicket(g_db, fresh->text, c.age(played)), "");
    auto res = PostRun(client, bytes, "case");
    ASSERT_TRUE(res);
    // A ticket that does not hold is no error: the run is stored all the same and answered with
    // 201. What the ticket decides is whether it is ranked or free, and the reason given.
    ASSERT_EQ(res->status, 201) << res->body;
    const json body = json::parse(res->body);
    auto row = client.Get("/api/v1/runs/" + std::to_string(body["id"].get<int64_t>()));
    ASSERT_TRUE(row && row->status == 200);
    const json shown = json::parse(row->body);
    if (*c.reason) {
      EXPECT_EQ(body["status"], "free");
      EXPECT_EQ(body["reason"], c.reason);
      EXPECT_FALSE(body.contains("rank"));
      EXPECT_EQ(shown["status"], "free");
      EXPECT_EQ(shown["reason"], c.reason);
      bool listed = false;
      for (const json& run : AllRuns("normal", "/free")) listed = listed || run["id"] == body["id"];
      EXPECT_TRUE(listed);
    } else {
      EXPECT_EQ(body["status"], "ranked") << res->body;
      EXPECT_GE(body["rank"], 1);
      EXPECT_EQ(shown["status"], "ranked");
      EXPECT_EQ(shown["rank"], body["rank"]);
      // The ticket is spent: another game from it is free.
      auto again = PostRun(
          client,
          test_support::WithTicketText(RecordBotReplay(MODE_NORMAL, fresh->seed, 960), fresh->text),
          "again");
      // This game was recorded for 960 frames and not 900, so its bytes differ from those of the
      // first. The same bytes would get 409 as a duplicate and say nothing about the ticket.
      ASSERT_TRUE(again);
      ASSERT_EQ(again->status, 201) << again->body;
      EXPECT_EQ(json::parse(again->body)["status"], "free");
      EXPECT_EQ(json::parse(again->body)["reason"], "ticket spent");
    }
  }
  for (const json& run : AllRuns("normal")) EXPECT_EQ(run["status"], "ranked");
  for (const json& run : AllRuns("normal", "/free")) EXPECT_EQ(run["status"], "free");

  // Two games of one ticket sent at once: one is ranked, the other free.
  const auto shared = test_support::DealTestTicket(client, "normal");
  ASSERT_TRUE(shared);
  // 900 and 901 frames give two different files from one seed and one ticket, so neither can be
  // turned away as a copy of the other and the ticket alone decides between them.
  const std::vector<uint8_t> pair[] = {
      test_support::WithTicketText(RecordBotReplay(MODE_NORMAL, shared->seed, 900), shared->text),
      test_support::WithTicketText(RecordBotReplay(MODE_NORMAL, shared->seed, 901), shared->text)};
  // A minute is far above the soonest and far below the latest for games of about 15 s, so timing
  // cannot make either of them free.
  ASSERT_EQ(test_support::AgeTicket(g_db, shared->text, 60000), "");
  std::string statuses[2];
  std::thread racers[2];
  for (int i = 0; i < 2; ++i) {
    // i is captured by value because the loop goes on changing it while the thread runs. Each
    // thread has its own client and writes only its own element of statuses, so no lock is needed;
    // the results are read after both are joined.
    racers[i] = std::thread([&, i] {
      auto own = BoardClient(Port());
      auto res = PostRun(own, pair[i], "race");
      if (res && res->status == 201) statuses[i] = json::parse(res->body)["status"];
    });
  }
  for (std::thread& t : racers) t.join();
  // Either thread may win, so the two answers are compared without regard to order. Two ranked
  // runs would mean that the ticket was spent twice.
  EXPECT_EQ(std::multiset<std::string>(statuses, statuses + 2),
            (std::multiset<std::string>{"free", "ranked"}));
}

// Runs kessaria-board admin with args on db, as the test's user; its exit code and its output.
std::pair<int, std::string> Admin(const std::string& db, std::vector<std::string> args) {
  // Made at the first call and kept for the later ones. All calls write to the same out.txt, so
  // they must run one after another.
  static const TempFolder folder("board-admin");
  const std::string out = (folder / "out.txt").string();
  args.insert(args.begin(), {KESSARIA_BOARD_PROGRAM, "admin", "--db", db});
  int code = -1;
  {
    // The inner block destroys the child command before its output file is opened for reading.
    test_support::ChildCommand admin(args, out);
    code = admin.Wait(std::chrono::seconds(30));
  }
  std::ifstream in(out);
  return {code, std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(BoardReview, RunsBeforeTheTopAreHeldUntilAnOperatorReleasesOrRemovesThem) {
  const std::string db = test_support::NewBoardDatabase("held_runs");
  ASSERT_FALSE(db.empty());
  BoardProcess server;
  ASSERT_TRUE(server.Start(KESSARIA_BOARD_PROGRAM, {"--db", db, "--rate-limit", "0",
                                                    "--ticket-limit", "0", "--review-top", "2"}));
  auto client = BoardClient(server.Port());
  // Posts a ticketed game that would rank if nothing held it back, so a status of "held" comes
  // from --review-top 2 and not from the ticket.
  const auto post = [&](uint32_t seed, uint32_t frames, const char* name) {
    auto res = PostRun(client, TicketedBotRun(client, db, MODE_NORMAL, frames, seed), name);
    EXPECT_TRUE(res && res->status == 201) << (res ? res->body : "");
    return res && res->status == 201 ? json::parse(res->body) : json::object();
  };
  // A row that cannot be fetched gives an empty object. Looking up a key in that temporary yields
  // null, so the comparisons below fail with a message and do not throw.
  const auto row = [&](int64_t id) {
    auto res = client.Get("/api/v1/runs/" + std::to_string(id));
    return res && res->status == 200 ? json::parse(res->body) : json::object();
  };
  // The first run of an empty board would be its best: held, on no list.
  const json first = post(61, 2 * kMinute, "first");
  ASSERT_EQ(first["status"], "held") << first;
  EXPECT_FALSE(first.contains("rank"));
  const int64_t held = first["id"].get<int64_t>();
  EXPECT_EQ(row(held)["status"], "held");
  auto board = client.Get("/api/v1/boards/normal");
  ASSERT_TRUE(board);
  EXPECT_TRUE(json::parse(board->body)["runs"].empty());

  // The operator sees it with its figures, and releases it: ranked first.
  const auto [listed, heldText] = Admin(db, {"held"});
  EXPECT_EQ(listed, 0) << heldText;
  EXPECT_NE(heldText.find(std::to_string(held) + "\tnormal\tfirst\t"), std::string::npos)
      << heldText;
  EXPECT_NE(heldText.find("one-frame presses"), std::string::npos) << heldText;
  EXPECT_EQ(Admin(db, {"release", std::to_string(held)}).first, 0);
  EXPECT_EQ(row(held)["status"], "ranked");
  EXPECT_EQ(row(held)["rank"], 1);
  const auto again = Admin(db, {"release", std::to_string(held)});
  // The exit codes are told apart throughout: 0 for a change made, 1 for a sound command that the
  // run's state does not allow, 2 for a command line that is itself wrong.
  EXPECT_EQ(again.first, 1);  // it is held no more
  EXPECT_NE(again.second.find("not held"), std::string::npos) << again.second;

  // A second run in the top is held too; removed, it is on no list and its replay stays.
  const json second = post(62, 3 * kMinute, "second");
  ASSERT_EQ(second["status"], "held") << second;
  const int64_t removed = second["id"].get<int64_t>();
  // A removal must say why. Refused here for its arguments, it leaves the run held, so the full
  // command on the next line still finds it to remove.
  EXPECT_EQ(Admin(db, {"remove", std::to_string(removed)}).first, 2);  // no reason
  EXPECT_EQ(Admin(db, {"remove", std::to_string(removed), "--reason", "inhuman timing"}).first, 0);
  EXPECT_EQ(row(removed)["status"], "removed");
  EXPECT_EQ(row(removed)["reason"], "inhuman timing");
  for (const char* list : {"/api/v1/boards/normal", "/api/v1/boards/normal/free"}) {
    auto res = client.Get(list);
    ASSERT_TRUE(res);
    const json shown = json::parse(res->body);
    for (const json& run : shown["runs"]) EXPECT_NE(run["id"], removed) << list;
  }
  auto krp = client.Get("/api/v1/runs/" + std::to_string(removed) + ".krp");
  ASSERT_TRUE(krp);
  EXPECT_EQ(krp->status, 200);

  // Renamed, and found under the new name.
  EXPECT_EQ(Admin(db, {"rename", std::to_string(held), "Champion"}).first, 0);
  EXPECT_EQ(row(held)["name"], "Champion");
  const auto [found, runsText] = Admin(db, {"runs", "--name", "Champion"});
  EXPECT_EQ(found, 0);
  EXPECT_NE(runsText.find(std::to_string(held) + "\tnormal\tChampion\t"), std::string::npos)
      << runsText;
  EXPECT_NE(runsText.find("\tranked\t1\t"), std::string::npos) << runsText;
  // One each of: no command, an unknown command, a missing id, an id that is not a number, and a
  // search with nothing to search for.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, {"launch"}, {"release"}, {"release", "x"}, {"runs"}}) {
    EXPECT_EQ(Admin(db, bad).first, 2);
  }

  // Each change written down: who (the system user), when, what and why.
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::string who = "who = '" + std::string(user->pw_name) + "' AND at > 0 AND ";
  // Exactly three rows: the release, the removal and the renaming that went through. The second
  // release, the removal without a reason and the five bad command lines changed nothing and must
  // have left no entry.
  EXPECT_EQ(test_support::CheckRowCount(db, "audit", "1 = 1", 3), "");
  EXPECT_EQ(test_support::CheckRowCount(
                db, "audit", who + "action = 'release' AND run = " + std::to_string(held), 1),
            "");
  EXPECT_EQ(test_support::CheckRowCount(db, "audit",
                                        who +
                                            "action = 'remove' AND detail = 'inhuman timing'"
                                            " AND run = " +
                                            std::to_string(removed),
                                        1),
            "");
  EXPECT_EQ(test_support::CheckRowCount(
                db, "audit", who + "action = 'rename' AND detail = 'first -> Champion'", 1),
            "");
  auto store = OpenBoardStore(db, 1);
  EXPECT_EQ(store->CheckIntegrity(), "");
}

// Opens a plain TCP connection to the server.
int Connect(int port) {
  // A raw socket is used because the slow clients have to send a request that is never completed.
  // The caller owns the descriptor returned and closes it; -1 means that no connection was made.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(BoardApi, ABodyThatNeverFinishesIsDroppedWhileOthersAreServed) {
  // More slow clients than workers: each is dropped after the read time-out (1 s here).
  std::vector<int> slow;
  for (int i = 0; i < 6; ++i) {
    const int fd = Connect(Port());
    ASSERT_GE(fd, 0);
    const std::string start =
        "POST /api/v1/runs?name=slow HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nKRPLAY";
    // The header promises 5000 bytes and only the 6 of "KRPLAY" follow, so the server is left
    // waiting for 4994 more that never come.
    ASSERT_EQ(send(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
    slow.push_back(fd);
  }
  const auto began = std::chrono::steady_clock::now();
  auto client = BoardClient(Port());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  for (int fd : slow) {
    // A limit of 10 s on this side too: if the server never closed the connection, recv would
    // return -1 and the check on n would fail, where the test would otherwise hang. An orderly
    // close gives 0.
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[512];
    ssize_t n = 0;
    std::string answer;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    EXPECT_EQ(n, 0) << "the connection was not closed";
    EXPECT_EQ(answer.find(" 201 "), std::string::npos) << answer;
    close(fd);
  }
  // Six connections on four workers take about two rounds of the 1 s time-out, so some 2 s are
  // expected. 8 s leaves room for a slow machine and is still less than the 10 s wait above.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(8));
}

TEST_F(BoardApi, OnlyAllowedOriginsMayCallFromAPage) {
  auto client = BoardClient(Port());
  httplib::Headers allowed{{"Origin", "https://play.example"},
                           {"Access-Control-Request-Method", "POST"}};
  auto preflight = client.Options("/api/v1/runs", allowed);
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
            std::string::npos);
  auto read = client.Get("/api/v1/boards/normal", {{"Origin", "https://play.example"}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  auto ticket = client.Post("/api/v1/tickets?mode=normal", {{"Origin", "https://play.example"}}, "",
                            "text/plain");
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->status, 201);
  EXPECT_EQ(ticket->get_header_value("Access-Control-Allow-Origin"), "https://play.example");

  const size_t before = CountAll();
  // The second origin starts with the allowed one, so comparing only the beginning would let it
  // in. "null" is what browsers send for a page without an origin of its own, such as a sandboxed
  // frame.
  for (const char* origin : {"https://evil.example", "https://play.example.evil", "null"}) {
    SCOPED_TRACE(origin);
    auto refused = client.Options("/api/v1/runs", {{"Origin", origin}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
    const auto game = RecordBotReplay(MODE_NORMAL, 41, kMinute);
    // A browser sends a text/plain POST across origins without asking first, so refusing the
    // preflight is not enough: the POST itself has to be answered with 403 and store nothing.
    auto post = client.Post("/api/v1/runs?name=x", {{"Origin", origin}},
                            std::string(game.begin(), game.end()), "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
    auto ticket =
        client.Post("/api/v1/tickets?mode=normal", {{"Origin", origin}}, "", "text/plain");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->status, 403);
  }
  EXPECT_EQ(CountAll(), before);

  // The board's own pages (the web game it serves) post with their origin: the Host they called.
  const std::string own = "127.0.0.1:" + std::to_string(Port());
  const auto game = RecordBotReplay(MODE_NORMAL, 42, kMinute);
  const std::string body(game.begin(), game.end());
  auto lookalike = client.Post("/api/v1/runs?name=x", {{"Origin", "http://" + own + ".evil"}}, body,
                               "application/octet-stream");
  ASSERT_TRUE(lookalike);
  EXPECT_EQ(lookalike->status, 403);
  // The same bytes as the refused post just above. A 201 here, and not a 409, shows that the
  // lookalike's run was not stored.
  auto mine = client.Post("/api/v1/runs?name=x", {{"Origin", "http://" + own}}, body,
                          "application/octet-stream");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->status, 201) << mine->body;
  EXPECT_EQ(mine->get_header_value("Access-Control-Allow-Origin"), "http://" + own);
}

TEST(BoardLimits, AFloodFromOneAddressIsTurnedAway) {
  const std::string db = test_support::NewBoardDatabase("flood");
  ASSERT_FALSE(db.empty());
  {
    BoardProcess server;
    // A server of its own, since the shared one runs with both limits off.
    ASSERT_TRUE(server.Start(KESSARIA_BOARD_PROGRAM,
                             {"--db", db, "--rate-limit", "5", "--ticket-limit", "3"}));
    auto client = BoardClient(server.Port());
    int refused = 0, served = 0;
    for (int i = 0; i < 12; ++i) {
      // One byte that is no replay keeps the flood cheap and makes the two outcomes easy to tell
      // apart: 400 means that the post passed the limit and was looked at, 429 that it was turned
      // away before that. Of 12 posts, 5 pass and 7 do not.
      auto res = PostRun(client, {'x'}, "flood");
      ASSERT_TRUE(res);
      if (res->status == 429) {
        ++refused;
        EXPECT_FALSE(res->get_header_value("Retry-After").empty());
      } else {
        EXPECT_EQ(res->status, 400);  // not a replay: refused after the limit's check
        ++served;
      }
    }
    EXPECT_EQ(served, 5);
    EXPECT_EQ(refused, 7);
    // Tickets have a limit of their own.
    for (int i = 0; i < 4; ++i) {
      auto res = client.Post("/api/v1/tickets?mode=normal");
      ASSERT_TRUE(res);
      // The address has already used up its posts, yet the first three tickets are dealt and only
      // the fourth is refused, so the two limits are counted apart.
      EXPECT_EQ(res->status, i < 3 ? 201 : 429) << i;
      if (i == 3) {
        EXPECT_FALSE(res->get_header_value("Retry-After").empty());
      }
    }
    // Reading is not limited, and the server keeps serving.
    auto board = client.Get("/api/v1/boards/normal");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->status, 200);
  }
}

// Posts distinct bot games from two threads until told to stop; the ids answered with 201.
std::set<int64_t> PostUntil(int port, std::atomic<bool>& stop, uint32_t firstSeed,
                            std::atomic<int>& sent) {
  std::set<int64_t> accepted;
  std::mutex m;
  std::vector<std::vector<uint8_t>> games;
  for (uint32_t i = 0; i < 400; ++i) {
    // All games are recorded before the threads start, so that the load is made of posts alone.
    // The seed differs for each, and the two modes take turns.
    games.push_back(RecordBotReplay(i % 2 ? MODE_EXTRA : MODE_NORMAL, firstSeed + i, 600));
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    auto client = BoardClient(port);
    // A request caught by the kill may never be answered; after 5 s the client gives up and the
    // thread can go on to see stop.
    client.set_read_timeout(5, 0);
    // The shared counter hands each index to one thread only, so no game is posted twice and none
    // is refused as a copy.
    for (size_t i = next++; i < games.size() && !stop; i = next++) {
      auto res = PostRun(client, games[i], "load");
      // Counted whatever the answer, so that the thread waiting to kill the server gets to its
      // number even when some posts fail.
      ++sent;
      // Only runs the server confirmed are kept. One that was stored but whose answer was lost in
      // the kill is not in the set, and nothing is claimed about it.
      if (res && res->status == 201) {
        std::lock_guard<std::mutex> lock(m);
        accepted.insert(json::parse(res->body)["id"].get<int64_t>());
      }
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  return accepted;
}

TEST(BoardCrash, EveryAcceptedRunSurvivesAKillInTheMiddleOfALoad) {
  const std::string db = test_support::NewBoardDatabase("crash");
  ASSERT_FALSE(db.empty());
  std::set<int64_t> accepted;
  {
    BoardProcess server;
    ASSERT_TRUE(server.Start(KESSARIA_BOARD_PROGRAM, {"--db", db, "--rate-limit", "0"}));
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread killer([&] {
      while (sent < 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The kill comes before stop is set, so the posts are still going when it hits. SIGKILL
      // cannot be caught, which leaves the server no chance to finish a write or close its
      // database.
      server.Stop(SIGKILL);
      stop = true;
    });
    accepted = PostUntil(server.Port(), stop, 1000, sent);
    // The thread uses server, stop and sent, so it is joined before the block ends and they are
    // destroyed.
    killer.join();
  }
  // Makes sure there was a real load to lose: the kill comes after about 60 posts, and with only a
  // few accepted the check below would prove little.
  ASSERT_GE(accepted.size(), 40u);
  {
    BoardProcess again;
    ASSERT_TRUE(again.Start(KESSARIA_BOARD_PROGRAM, {"--db", db}));
    auto client = BoardClient(again.Port());
    for (int64_t id : accepted) {
      auto res = client.Get("/api/v1/runs/" + std::to_string(id));
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200) << id;
    }
  }
  // Checked when the second server is gone too, after it has opened and served the database that
  // the kill left behind.
  auto store = OpenBoardStore(db, 1);
  EXPECT_EQ(store->CheckIntegrity(), "");
}

TEST(BoardShared, TwoServersOnOneDatabaseGiveOneBoard) {
  const std::string db = test_support::NewBoardDatabase("shared");
  ASSERT_FALSE(db.empty());
  BoardProcess a, b;
  const std::vector<std::string> args = {"--db",           db,  "--rate-limit", "0",
                                         "--ticket-limit", "0", "--review-top", "0"};
  ASSERT_TRUE(a.Start(KESSARIA_BOARD_PROGRAM, args));
  ASSERT_TRUE(b.Start(KESSARIA_BOARD_PROGRAM, args));
  // Both servers get the same games at once, two clients each: each game is taken once.
  std::vector<std::vector<uint8_t>> games;
  // Every ticket is dealt by the first server, though half of the clients post to the second. The
  // games can rank there only because tickets, like runs, are kept in the shared database.
  auto dealer = BoardClient(a.Port());
  for (uint32_t i = 0; i < 60; ++i) {
    // Long enough for the bot to score: the board keeps no run that scores 0.
    games.push_back(TicketedBotRun(dealer, db, MODE_NORMAL, 900 + 60 * (i % 7), 2000 + i));
  }
  std::mutex m;
  std::vector<int64_t> created;
  int conflicts = 0;
  auto post = [&](int port, int from) {
    auto client = BoardClient(port);
    for (size_t k = 0; k < games.size(); ++k) {
      // Each client goes through all the games but starts at its own place and wraps around: from
      // 15 the order is 15 to 59, then 0 to 14. Starting 15 apart spreads out who gets to a game
      // first.
      const size_t i = (k + from) % games.size();
      auto res = PostRun(client, games[i], "two");
      ASSERT_TRUE(res);
      // Taken after the answer has come, so that the posts themselves overlap and only the
      // bookkeeping is done one at a time.
      std::lock_guard<std::mutex> lock(m);
      if (res->status == 201) {
        created.push_back(json::parse(res->body)["id"].get<int64_t>());
      } else {
        EXPECT_EQ(res->status, 409) << res->body;
        ++conflicts;
      }
    }
  };
  std::vector<std::thread> clients;
  clients.emplace_back(post, a.Port(), 0);
  clients.emplace_back(post, a.Port(), 15);
  clients.emplace_back(post, b.Port(), 30);
  clients.emplace_back(post, b.Port(), 45);
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(created.size(), games.size());
  // Four clients send 60 games each, 240 posts in all. Each game is created once, which makes 60,
  // and the other 180 must be conflicts, whichever server they went to.
  EXPECT_EQ(conflicts, static_cast<int>(3 * games.size()));

  // Both servers show the same board: every run once, ranks 1, 2, 3, ... in the board's order.
  std::vector<std::string> views;
  for (int port : {a.Port(), b.Port()}) {
    auto client = BoardClient(port);
    auto res = client.Get("/api/v1/boards/normal?limit=100");
    ASSERT_TRUE(res && res->status == 200);
    const json runs = json::parse(res->body)["runs"];
    ASSERT_EQ(runs.size(), games.size());
    std::set<int64_t> ids;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i]["rank"], i + 1);
      ids.insert(runs[i]["id"].get<int64_t>());
      if (i == 0) continue;
      const json &before = runs[i - 1], &now = runs[i];
      // The order must be strict: a higher score first, and between equal scores the lower id, the
      // run stored earlier. Without the second rule the two servers could show ties in different
      // orders.
      EXPECT_TRUE(before["score"] > now["score"] ||
                  (before["score"] == now["score"] && before["id"] < now["id"]));
    }
    // A run listed twice would leave this set smaller than the list, and one that no client was
    // told of would not be among those created, so equality rules out both.
    EXPECT_EQ(ids, std::set<int64_t>(created.begin(), created.end()));
    // Page by page, the same board (pages deep in it start from the counts of each score).
    json paged = json::array();
    // The offsets run 0, 7, ... 63. The page at 56 holds the last 4 of the 60 runs and the one at
    // 63 lies wholly past the end, where an empty page with status 200 is expected.
    for (size_t offset = 0; offset < games.size() + 7; offset += 7) {
      auto part = client.Get("/api/v1/boards/normal?limit=7&offset=" + std::to_string(offset));
      ASSERT_TRUE(part && part->status == 200);
      const json page = json::parse(part->body)["runs"];
      for (const json& run : page) paged.push_back(run);
    }
    // Whole rows are compared, ranks included, so a rank worked out wrongly for a deep page shows
    // up here even when the runs themselves are in the right order.
    EXPECT_EQ(paged, runs);
    views.push_back(runs.dump());
  }
  // The json type keeps its keys sorted, so equal boards give equal text and the two dumps can be
  // compared as strings.
  EXPECT_EQ(views[0], views[1]);
}

}  // namespace
