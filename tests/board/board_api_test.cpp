// The board server over loopback on a real database (SQLite or PostgreSQL, by the unit linked
// in): runs verified by playing them, ranked and served back; every hostile request refused
// with its status and nothing stored; slow and flooding clients held off while the server
// keeps serving; CORS only for allowed origins; two servers on one database giving one board;
// and after a kill -9 in the middle of a load every run answered with 201 is still there.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "board/board_server.h"
#include "board/board_store.h"
#include "replay/replay_bot.h"
#include "scene/scene.h"
#include "support/board_client.h"
#include "support/board_databases.h"
#include "support/board_process.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"

namespace {

using json = nlohmann::json;
using test_support::BoardClient;
using test_support::BoardProcess;
using test_support::PostRun;

constexpr uint32_t kMinute = 3600;  // frames

BoardProcess* g_server = nullptr;

class BoardApi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string db = test_support::NewBoardDatabase("api");
    ASSERT_FALSE(db.empty());
    g_server = new BoardProcess;
    ASSERT_TRUE(g_server->Start(KESSARIA_BOARD_PROGRAM,
                                {"--db", db, "--rate-limit", "0", "--read-timeout", "1",
                                 "--workers", "4", "--allow-origin", "https://play.example"}));
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  static int Port() { return g_server->Port(); }

  // Every run on both boards, best first.
  static std::vector<json> AllRuns(const char* mode) {
    auto client = BoardClient(Port());
    std::vector<json> runs;
    for (int offset = 0;; offset += 100) {
      auto res = client.Get("/api/v1/boards/" + std::string(mode) +
                            "?limit=100&offset=" + std::to_string(offset));
      EXPECT_TRUE(res && res->status == 200);
      if (!res || res->status != 200) return runs;
      const json page = json::parse(res->body)["runs"];
      for (const json& run : page) runs.push_back(run);
      if (page.size() < 100) return runs;
    }
  }
  static size_t CountAll() { return AllRuns("normal").size() + AllRuns("extra").size(); }
};

TEST_F(BoardApi, RunsArePlayedRankedAndServedBack) {
  auto client = BoardClient(Port());
  // Three games of the normal mode and one of the extra, each distinct.
  std::vector<std::vector<uint8_t>> games = {
      RecordBotReplay(MODE_NORMAL, 11, kMinute), RecordBotReplay(MODE_NORMAL, 12, 2 * kMinute),
      RecordBotReplay(MODE_NORMAL, 13, kMinute / 2), RecordBotReplay(MODE_EXTRA, 14, kMinute)};
  std::vector<json> answers;
  for (size_t i = 0; i < games.size(); ++i) {
    auto res = PostRun(client, games[i], "player " + std::to_string(i));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    answers.push_back(json::parse(res->body));
    EXPECT_EQ(res->get_header_value("Location"),
              "/api/v1/runs/" + std::to_string(answers.back()["id"].get<int64_t>()));
  }
  EXPECT_EQ(answers[3]["mode"], "extra");
  EXPECT_EQ(answers[3]["rank"], 1);
  // The longer the bot plays the more it scores: ranks follow.
  EXPECT_GT(answers[1]["score"], answers[0]["score"]);
  EXPECT_GT(answers[0]["score"], answers[2]["score"]);

  const std::vector<json> normal = AllRuns("normal");
  ASSERT_EQ(normal.size(), 3u);
  const int order[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(normal[i]["rank"], i + 1);
    EXPECT_EQ(normal[i]["id"], answers[order[i]]["id"]);
    EXPECT_EQ(normal[i]["score"], answers[order[i]]["score"]);
    EXPECT_EQ(normal[i]["frames"], answers[order[i]]["frames"]);
    EXPECT_EQ(normal[i]["name"], "player " + std::to_string(order[i]));
    EXPECT_EQ(normal[i]["submitted"].get<std::string>().size(), 20u);  // 2026-12-16T20:03:42Z
  }
  // A page: the second run alone, with its rank.
  auto page = client.Get("/api/v1/boards/normal?limit=1&offset=1");
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_EQ(json::parse(page->body)["runs"][0]["rank"], 2);

  // One run's row, and its replay as it was sent.
  const std::string id = std::to_string(answers[0]["id"].get<int64_t>());
  auto row = client.Get("/api/v1/runs/" + id);
  ASSERT_TRUE(row && row->status == 200);
  EXPECT_EQ(json::parse(row->body)["rank"], 2);
  EXPECT_EQ(json::parse(row->body)["name"], "player 0");
  auto krp = client.Get("/api/v1/runs/" + id + ".krp");
  ASSERT_TRUE(krp && krp->status == 200);
  EXPECT_EQ(krp->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(krp->body, std::string(games[0].begin(), games[0].end()));

  // What is not there, and pages that cannot be.
  for (const char* path : {"/api/v1/runs/999999", "/api/v1/runs/999999.krp", "/api/v1/boards/other",
                           "/api/v1/runs/abc"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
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
  const auto first = RecordBotReplay(MODE_EXTRA, 21, 3 * kMinute);
  const auto second = RecordBotReplay(MODE_EXTRA, 21, 3 * kMinute + 1);
  ASSERT_NE(first, second);
  auto a = PostRun(client, second, "sent first");
  auto b = PostRun(client, first, "sent second");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->status, 201) << a->body;
  ASSERT_EQ(b->status, 201) << b->body;
  const json ja = json::parse(a->body);
  const json jb = json::parse(b->body);
  ASSERT_EQ(ja["score"], jb["score"]);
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
  for (const auto& [what, player] : badNames) {
    cases.push_back({std::string("name: ") + what, good, player, 400, "name"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = PostRun(client, c.body, c.player);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << res->body;
    const json body = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    EXPECT_NE(body["error"].get<std::string>().find(c.reason), std::string::npos) << res->body;
  }
  EXPECT_EQ(CountAll(), before);

  // Names with HTML and SQL quotes are names: stored as given and given back escaped by JSON.
  const std::string html = "<b>\"x\"</b>&amp;", sql = "'; DROP TABLE runs--";
  auto a = PostRun(client, good, "  " + html + "  ");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 201) << a->body;
  auto shown =
      client.Get("/api/v1/runs/" + std::to_string(json::parse(a->body)["id"].get<int64_t>()));
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->body.find("\\\"x\\\""), std::string::npos);  // quotes escaped in the JSON
  auto twice = PostRun(client, good, "again");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 409) << twice->body;
  auto b = PostRun(client, RecordBotReplay(MODE_NORMAL, 32, kMinute), sql);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->status, 201) << b->body;
  EXPECT_EQ(CountAll(), before + 2);
  std::set<std::string> names;
  for (const json& run : AllRuns("normal")) names.insert(run["name"].get<std::string>());
  EXPECT_TRUE(names.count(html));  // trimmed, otherwise as given
  EXPECT_TRUE(names.count(sql));
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// Opens a plain TCP connection to the server.
int Connect(int port) {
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
    ASSERT_EQ(send(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
    slow.push_back(fd);
  }
  const auto began = std::chrono::steady_clock::now();
  auto client = BoardClient(Port());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  for (int fd : slow) {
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

  const size_t before = CountAll();
  for (const char* origin : {"https://evil.example", "https://play.example.evil", "null"}) {
    SCOPED_TRACE(origin);
    auto refused = client.Options("/api/v1/runs", {{"Origin", origin}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin"));
    const auto game = RecordBotReplay(MODE_NORMAL, 41, kMinute);
    auto post = client.Post("/api/v1/runs?name=x", {{"Origin", origin}},
                            std::string(game.begin(), game.end()), "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 403);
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
    ASSERT_TRUE(server.Start(KESSARIA_BOARD_PROGRAM, {"--db", db, "--rate-limit", "5"}));
    auto client = BoardClient(server.Port());
    int refused = 0, served = 0;
    for (int i = 0; i < 12; ++i) {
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
    games.push_back(RecordBotReplay(i % 2 ? MODE_EXTRA : MODE_NORMAL, firstSeed + i, 600));
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    auto client = BoardClient(port);
    client.set_read_timeout(5, 0);
    for (size_t i = next++; i < games.size() && !stop; i = next++) {
      auto res = PostRun(client, games[i], "load");
      ++sent;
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
      server.Stop(SIGKILL);
      stop = true;
    });
    accepted = PostUntil(server.Port(), stop, 1000, sent);
    killer.join();
  }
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
  auto store = OpenBoardStore(db, 1);
  EXPECT_EQ(store->CheckIntegrity(), "");
}

TEST(BoardShared, TwoServersOnOneDatabaseGiveOneBoard) {
  const std::string db = test_support::NewBoardDatabase("shared");
  ASSERT_FALSE(db.empty());
  BoardProcess a, b;
  ASSERT_TRUE(a.Start(KESSARIA_BOARD_PROGRAM, {"--db", db, "--rate-limit", "0"}));
  ASSERT_TRUE(b.Start(KESSARIA_BOARD_PROGRAM, {"--db", db, "--rate-limit", "0"}));
  // Both servers get the same games at once, two clients each: each game is taken once.
  std::vector<std::vector<uint8_t>> games;
  for (uint32_t i = 0; i < 60; ++i) {
    // Long enough for the bot to score: the board keeps no run that scores 0.
    games.push_back(RecordBotReplay(MODE_NORMAL, 2000 + i, 900 + 60 * (i % 7)));
  }
  std::mutex m;
  std::vector<int64_t> created;
  int conflicts = 0;
  auto post = [&](int port, int from) {
    auto client = BoardClient(port);
    for (size_t k = 0; k < games.size(); ++k) {
      const size_t i = (k + from) % games.size();
      auto res = PostRun(client, games[i], "two");
      ASSERT_TRUE(res);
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
      EXPECT_TRUE(before["score"] > now["score"] ||
                  (before["score"] == now["score"] && before["id"] < now["id"]));
    }
    EXPECT_EQ(ids, std::set<int64_t>(created.begin(), created.end()));
    // Page by page, the same board (pages deep in it start from the counts of each score).
    json paged = json::array();
    for (size_t offset = 0; offset < games.size() + 7; offset += 7) {
      auto part = client.Get("/api/v1/boards/normal?limit=7&offset=" + std::to_string(offset));
      ASSERT_TRUE(part && part->status == 200);
      const json page = json::parse(part->body)["runs"];
      for (const json& run : page) paged.push_back(run);
    }
    EXPECT_EQ(paged, runs);
    views.push_back(runs.dump());
  }
  EXPECT_EQ(views[0], views[1]);
}

}  // namespace
