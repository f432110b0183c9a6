// kessaria-board against hostile clients over loopback: many ranges, oversized bodies and
// headers, slow and idle connections, floods of long replays, pipelined requests, paths out of
// the site, shutdown with clients holding on; the access log and proxies' forwarded addresses.
// Attacks come from 127.0.0.1; the ordinary reads that must still be answered, from 127.0.0.2.
// KESSARIA_BOARD_UNDER_TEST names another build of the server to run these against.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "replay/replay_bot.h"
#include "scene/scene.h"
#include "support/board_client.h"
#include "support/board_under_test.h"
#include "support/child_command.h"
#include "support/damaged_replays.h"
#include "support/raw_http.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::RawClock;
using test_support::RawConnection;
using test_support::RawExchange;
using test_support::RawGet;
using test_support::RawResponse;
using test_support::RawSent;

constexpr size_t kMiB = size_t{1} << 20;
constexpr const char* kOther = "127.0.0.2";  // the source of the reads that must go on

double MsSince(RawClock::time_point start) {
  return std::chrono::duration<double, std::milli>(RawClock::now() - start).count();
}

// A server of its own on a fresh SQLite file; ended when the object goes (SIGTERM, then
// SIGKILL after 5 s, so that a server that hangs cannot hang the test).
class Board {
 public:
  explicit Board(std::vector<std::string> options = {}) : folder_("board-hostile") {
    options.insert(options.begin(), {"--db", (folder_ / "b.sqlite").string()});
    started_ = process_.Start(test_support::BoardProgramUnderTest(KESSARIA_BOARD_PROGRAM),
                              std::move(options));
  }
  ~Board() { test_support::StopWithin(process_, SIGTERM, 5s); }
  bool Started() const { return started_; }
  int Port() const { return process_.Port(); }
  pid_t Pid() const { return process_.Pid(); }
  test_support::BoardProcess& Process() { return process_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }

 private:
  TempFolder folder_;
  test_support::BoardProcess process_;
  bool started_ = false;
};

// A POST of a replay to /api/v1/runs?name=... as one request's text; contentType "" sends none.
std::string PostText(const std::vector<uint8_t>& replay, const std::string& name,
                     const std::string& contentType = "application/octet-stream",
                     const std::string& extraHeaders = "") {
  std::string text = "POST /api/v1/runs?name=" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
  text += extraHeaders + "Content-Length: " + std::to_string(replay.size()) +
          "\r\nConnection: close\r\n\r\n";
  text.append(replay.begin(), replay.end());
  return text;
}

// Ordinary reads made over and over from 127.0.0.2, each on a connection of its own, while an
// attack runs: the time each took, and how many had no whole 200 within 3 s.
class ReadProbe {
 public:
  struct Figures {
    size_t reads = 0;
    size_t unanswered = 0;
    double p99Ms = 0;
    double maxMs = 0;
  };

  ReadProbe(int port, const std::vector<std::string>& targets)
      : thread_([this, port, targets] { Loop(port, targets); }) {}
  ~ReadProbe() { Stop(); }
  // Ends the reads; their figures.
  Figures Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Figures f;
    f.reads = ms_.size();
    f.unanswered = unanswered_;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
      f.p99Ms = sorted[(sorted.size() * 99 + 99) / 100 - 1];
      f.maxMs = sorted.back();
    }
    return f;
  }

 private:
  void Loop(int port, const std::vector<std::string>& targets) {
    for (size_t i = 0; !stop_; ++i) {
      const auto start = RawClock::now();
      const auto res = RawExchange(port, RawGet(targets[i % targets.size()]), 3s, kOther);
      ms_.push_back(MsSince(start));
      if (!res || res->status != 200) ++unanswered_;
      std::this_thread::sleep_for(50ms);
    }
  }

  std::atomic<bool> stop_{false};
  std::vector<double> ms_;
  size_t unanswered_ = 0;
  std::thread thread_;
};

// Says the figures of a probe in the output and in the test's record under name.
void Report(const std::string& name, const ReadProbe::Figures& f) {
  std::printf("[ figures  ] %s: %zu reads from %s, %zu unanswered, p99 %.1f ms, max %.1f ms\n",
              name.c_str(), f.reads, kOther, f.unanswered, f.p99Ms, f.maxMs);
  testing::Test::RecordProperty(name + " reads p99 ms", std::to_string(f.p99Ms));
}

// Every read of a probe answered within 2 s, and there were reads.
void ExpectAllAnswered(const std::string& name, const ReadProbe::Figures& f) {
  Report(name, f);
  EXPECT_GT(f.reads, 5u) << name;
  EXPECT_EQ(f.unanswered, 0u) << name;
  EXPECT_LT(f.maxMs, 2000) << name;
}

// One server for the cases that need no options of their own, started once.
class BoardHostile : public testing::Test {
 protected:
  static void SetUpTestSuite() { board_ = std::make_unique<Board>(); }
  static void TearDownTestSuite() { board_.reset(); }
  void SetUp() override { ASSERT_TRUE(board_->Started()) << "the server did not start"; }
  static int Port() { return board_->Port(); }

  static std::unique_ptr<Board> board_;
};
std::unique_ptr<Board> BoardHostile::board_;

TEST_F(BoardHostile, RangesNeverAnswerMoreThanTheFile) {
  const std::vector<uint8_t> replay = RecordBotReplay(MODE_NORMAL, 11, 10 * 3600);
  const std::string file(replay.begin(), replay.end());
  auto client = test_support::BoardClient(Port());
  const auto posted = test_support::PostRun(client, replay, "ranges");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201) << posted->body;
  const std::string target =
      "/api/v1/runs/" + std::to_string(nlohmann::json::parse(posted->body).at("id").get<int>()) +
      ".krp";
  const size_t size = file.size();
  std::string wholes = "bytes=0-", bytes = "bytes=0-0";
  for (int i = 1; i < 2700; ++i) wholes += ",0-";
  for (int i = 1; i < 1000; ++i) bytes += "," + std::to_string(i) + "-" + std::to_string(i);
  struct Case {
    const char* name;
    std::string range;
    size_t first, length;  // the single range wanted (length 0: several ranges, any answer)
  };
  const Case cases[] = {
      {"2,700 ranges of the whole file", wholes, 0, 0},
      {"1,000 ranges of one byte", bytes, 0, 0},
      {"two overlapping ranges", "bytes=0-99,50-149", 0, 0},
      {"one range", "bytes=100-1099", 100, 1000},
      {"one range to the end", "bytes=1000-", 1000, size - 1000},
      {"the last 100 bytes", "bytes=-100", size - 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto res = RawExchange(Port(), RawGet(target, "Range: " + c.range + "\r\n"), 20s);
    EXPECT_TRUE(res) << "no whole answer";
    if (!res) continue;
    std::printf("[ figures  ] %s: %d with %zu bytes for a file of %zu\n", c.name, res->status,
                res->body.size(), size);
    EXPECT_LE(res->body.size(), size);
    if (c.length == 0) {
      EXPECT_TRUE(res->status == 200 || res->status == 206) << res->status;
      if (res->status == 200) {
        EXPECT_TRUE(res->body == file);
      }
      if (res->status == 206) {
        EXPECT_EQ(res->Header("content-type").find("multipart"), std::string::npos);
        EXPECT_EQ(res->Header("content-range").rfind("bytes ", 0), 0u);
      }
      continue;
    }
    EXPECT_EQ(res->status, 206);
    EXPECT_TRUE(res->body == file.substr(c.first, c.length));
    EXPECT_EQ(res->Header("content-range"), "bytes " + std::to_string(c.first) + "-" +
                                                std::to_string(c.first + c.length - 1) + "/" +
                                                std::to_string(size));
  }
}

TEST_F(BoardHostile, OversizedInputIsRefusedInBoundedMemory) {
  const std::string host = "Host: 127.0.0.1\r\n";
  const std::string chunked =
      "Transfer-Encoding: chunked\r\nContent-Type: application/octet-stream\r\n\r\n";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "X-H" + std::to_string(i) + ": v\r\n";
  enum Then { kNothing, kChunks, kHeaderLines };
  struct Case {
    const char* name;
    std::string head;  // the request line and what headers come first
    Then then;         // what follows, up to total bytes of it
    std::string line;  // for kHeaderLines: the line sent over and over
    size_t total;
    int status;         // the answer wanted; 0: any 4xx; -431: 431 or a close without one
    bool beforeTheEnd;  // the answer comes before all is sent
  };
  const Case cases[] = {
      {"50 MiB chunked body of a run", "POST /api/v1/runs?name=big HTTP/1.1\r\n" + host + chunked,
       kChunks, "", 50 * kMiB, 413, true},
      {"Content-Length of 50 MiB",
       "POST /api/v1/runs?name=big HTTP/1.1\r\n" + host +
           "Content-Type: application/octet-stream\r\nContent-Length: 52428800\r\n\r\n",
       kNothing, "", 0, 413, false},
      {"50 MiB chunked PUT", "PUT /api/v1/runs?name=big HTTP/1.1\r\n" + host + chunked, kChunks, "",
       50 * kMiB, 0, false},
      {"50 MiB chunked POST elsewhere", "POST /api/v1/elsewhere HTTP/1.1\r\n" + host + chunked,
       kChunks, "", 50 * kMiB, 0, false},
      {"200,000 small headers", "GET /healthz HTTP/1.1\r\n" + host, kHeaderLines, "X-A: b\r\n",
       200000 * 8, -431, true},
      {"200 MiB of headers", "GET /healthz HTTP/1.1\r\n" + host, kHeaderLines,
       "X-Pad: " + std::string(1017, 'a') + "\r\n", 200 * kMiB, -431, true},
      {"one header of 20 KiB",
       "GET /healthz HTTP/1.1\r\n" + host + "X-Big: " + std::string(20480, 'a') + "\r\n\r\n",
       kNothing, "", 0, 431, false},
      {"101 headers", "GET /healthz HTTP/1.1\r\n" + host + hundred + "\r\n", kNothing, "", 0, 431,
       false},
  };
  const pid_t pid = board_->Pid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = test_support::ProcessMemoryKiB(pid, "VmRSS");
    const bool peakKnown = test_support::ResetPeakMemory(pid);
    const auto start = RawClock::now();
    const auto until = start + 20s;
    // A small send buffer: what the server has not taken waits here, not in a large buffer.
    RawConnection connection(Port(), "127.0.0.1", 64 * 1024);
    ASSERT_TRUE(connection.IsOpen());
    size_t sent = 0;
    RawSent how = connection.Send(c.head, until, &sent);
    if (how == RawSent::kAll && c.then != kNothing) {
      std::string block;
      if (c.then == kChunks) {
        block = "10000\r\n" + std::string(65536, 'k') + "\r\n";
      } else {
        while (block.size() < 65536) block += c.line;
      }
      size_t given = 0;
      while (how == RawSent::kAll && given < c.total) {
        how = connection.Send(block, until, &sent);
        given += c.then == kChunks ? 65536 : block.size();
      }
      if (how == RawSent::kAll)
        how = connection.Send(c.then == kChunks ? "0\r\n\r\n" : "\r\n", until, &sent);
    }
    const auto res = connection.Read(RawClock::now() + 5s);
    const double ms = MsSince(start);
    const long after = test_support::ProcessMemoryKiB(pid, "VmRSS");
    const long peak = peakKnown ? test_support::ProcessMemoryKiB(pid, "VmHWM") : after;
    std::printf(
        "[ figures  ] %s: %s after %.0f ms, %zu bytes sent; RSS %ld KiB before, %ld KiB after, "
        "peak %ld KiB\n",
        c.name, res ? std::to_string(res->status).c_str() : "no answer", ms, sent, before, after,
        peak);
    RecordProperty(
        std::string(c.name) + " RSS KiB before/after/peak",
        std::to_string(before) + "/" + std::to_string(after) + "/" + std::to_string(peak));
    EXPECT_LT(std::max(after, peak) - before, 16 * 1024) << "KiB of growth";
    if (c.status == -431) {
      if (res) {
        EXPECT_EQ(res->status, 431);
      } else {
        EXPECT_TRUE(connection.WaitClosed(RawClock::now() + 2s)) << "neither answered nor closed";
      }
    } else {
      EXPECT_TRUE(res) << "no answer";
      if (res && c.status == 0) {
        EXPECT_TRUE(res->status >= 400 && res->status < 500) << res->status;
      } else if (res) {
        EXPECT_EQ(res->status, c.status);
      }
    }
    if (c.beforeTheEnd) {
      // What the server read, and what the two sides' buffers took of the rest.
      EXPECT_NE(how, RawSent::kAll) << "the server took all " << sent << " bytes";
      EXPECT_LT(sent, 8 * kMiB);
    }
    if (c.then == kNothing) {
      EXPECT_LT(ms, 2000) << "not answered at once";
    }
  }
}

TEST_F(BoardHostile, PipelinedRequestsAreAnsweredInOrder) {
  struct Case {
    const char* target;
    int status;
    const char* bodyPart;
  };
  const Case cases[] = {
      {"/healthz", 200, "\"ok\""},
      {"/api/v1/boards/normal", 200, "\"mode\":\"normal\""},
      {"/api/v1/runs/999999", 404, "\"error\""},
  };
  std::string requests;
  for (const Case& c : cases) {
    requests += std::string("GET ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }
  const auto until = RawClock::now() + 10s;
  RawConnection connection(Port());
  ASSERT_TRUE(connection.IsOpen());
  ASSERT_EQ(connection.Send(requests, until), RawSent::kAll);  // one write
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto res = connection.Read(until);
    ASSERT_TRUE(res) << "not answered";
    EXPECT_EQ(res->status, c.status);
    EXPECT_NE(res->body.find(c.bodyPart), std::string::npos) << res->body;
  }
}

TEST_F(BoardHostile, ReplayOverEightKilobytesIsTakenWithoutAReplayType) {
  struct Case {
    const char* name;
    const char* contentType;
    uint32_t seed;
  };
  const Case cases[] = {
      {"no Content-Type", "", 21},
      {"form-urlencoded, as curl sends by default", "application/x-www-form-urlencoded", 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> replay = RecordBotReplay(MODE_NORMAL, c.seed, 30 * 3600);
    ASSERT_GT(replay.size(), 8192u);
    const auto res = RawExchange(Port(), PostText(replay, "x", c.contentType), 30s);
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, 201) << res->body;
  }
}

TEST_F(BoardHostile, SlowHeaderAndIdleConnectionAreClosedOnTime) {
  // One header byte every 2 s: each receive is quick, the whole header never comes.
  auto slow = std::async(std::launch::async, [port = Port()] {
    const auto start = RawClock::now();
    RawConnection connection(port);
    if (!connection.IsOpen()) return -1.0;
    if (connection.Send("GET /healthz HTTP/1.1\r\nX-Slow: ", start + 1s) != RawSent::kAll) {
      return MsSince(start);
    }
    while (RawClock::now() < start + 12s) {
      std::this_thread::sleep_for(2s);
      if (connection.Send("a", RawClock::now() + 1s) != RawSent::kAll) break;
    }
    return connection.WaitClosed(start + 12s) ? MsSince(start) : -1.0;
  });
  // One answered request, then nothing.
  auto idle = std::async(std::launch::async, [port = Port()] {
    RawConnection connection(port);
    if (!connection.IsOpen()) return -1.0;
    const auto until = RawClock::now() + 12s;
    if (connection.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", until) !=
            RawSent::kAll ||
        !connection.Read(until)) {
      return -1.0;
    }
    const auto start = RawClock::now();
    return connection.WaitClosed(until) ? MsSince(start) : -1.0;
  });
  const double slowMs = slow.get(), idleMs = idle.get();
  std::printf(
      "[ figures  ] header sent a byte every 2 s closed after %.0f ms; idle after %.0f ms"
      " (-1: still open after 12 s)\n",
      slowMs, idleMs);
  EXPECT_TRUE(slowMs >= 4000 && slowMs <= 8000) << "not closed by the 5 s header deadline";
  EXPECT_TRUE(idleMs >= 4000 && idleMs <= 8000) << "not closed after the 5 s idle time";
}

TEST(BoardUnderAttack, SlowAndBusyClientsDoNotDelayOthers) {
  Board board;
  ASSERT_TRUE(board.Started());
  const TempFolder folder("board-attack");
  const std::string port = std::to_string(board.Port());
  const std::string boards = board.Url("/api/v1/boards/normal");
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> reads;
    std::chrono::seconds lasts;
  };
  const Case cases[] = {
      {"slow headers (slowhttptest -H)",
       {"slowhttptest", "-H",  "-c", "300",  "-i", "4",  "-r", "100", "-s", "8192",
        "-t",           "GET", "-u", boards, "-l", "20", "-x", "24",  "-p", "3"},
       {"/api/v1/boards/normal", "/healthz"},
       20s},
      {"slow bodies (slowhttptest -B)",
       {"slowhttptest", "-B", "-c",   "300", "-i",   "4",  "-r",
        "100",          "-s", "8192", "-t",  "POST", "-u", board.Url("/api/v1/runs?name=slow"),
        "-l",           "12", "-x",   "24",  "-p",   "3"},
       {"/api/v1/boards/normal", "/healthz"},
       12s},
      {"64 keep-alive clients (wrk)", {"wrk", "-t2", "-c64", "-d5s", boards}, {"/healthz"}, 5s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = (folder / "output.txt").string();
    test_support::ChildCommand attack(c.command, output);
    ASSERT_TRUE(attack.Started());
    std::this_thread::sleep_for(1s);  // the attack's connections opened
    ReadProbe probe(board.Port(), c.reads);
    const int code = attack.Wait(c.lasts + 15s);
    ExpectAllAnswered(c.name, probe.Stop());
    std::ifstream lines(output);
    std::string line, said;
    while (std::getline(lines, line)) {
      if (line.find("Requests/sec") != std::string::npos ||
          line.find("service available") != std::string::npos) {
        said = line;
      }
    }
    std::printf("[ figures  ] %s ended with %d: %s\n", c.name, code, said.c_str());
    EXPECT_EQ(code, 0) << "the attack did not run";
  }
}

TEST(BoardUnderAttack, FloodOfLongWrongReplaysDoesNotDelayOthers) {
  // A day of play, its score raised: verifying it would take long, and it would fail.
  const auto made = RawClock::now();
  std::vector<uint8_t> flood = RecordBotReplay(MODE_NORMAL, 31, 24 * 3600 * 60);
  std::printf("[ figures  ] a day of play: %zu bytes, made in %.0f ms\n", flood.size(),
              MsSince(made));
  test_support::PutReplay32(
      flood, test_support::ReplayScoreAt(flood),
      test_support::GetReplay32(flood, test_support::ReplayScoreAt(flood)) + 5000);
  test_support::ResealReplay(flood);
  const std::string floodText = PostText(flood, "flood");
  const std::vector<uint8_t> good = RecordBotReplay(MODE_NORMAL, 32, 600);
  Board board;
  ASSERT_TRUE(board.Started());
  ReadProbe probe(board.Port(), {"/api/v1/boards/normal", "/healthz"});
  std::mutex mutex;
  std::map<int, int> statuses;  // 0: no answer
  const auto end = RawClock::now() + 15s;
  std::vector<std::thread> flooders;
  flooders.reserve(12);
  for (int i = 0; i < 12; ++i) {
    flooders.emplace_back([&] {
      while (RawClock::now() < end) {
        RawConnection connection(board.Port());
        const auto until = std::min(RawClock::now() + 10s, end + 2s);
        std::optional<RawResponse> res;
        if (connection.IsOpen() && connection.Send(floodText, until) != RawSent::kTimedOut) {
          res = connection.Read(until);
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++statuses[res ? res->status : 0];
      }
    });
  }
  std::this_thread::sleep_for(3s);
  const auto posted = RawClock::now();
  const auto goodRes = RawExchange(board.Port(), PostText(good, "good"), 10s, kOther);
  const double goodMs = MsSince(posted);
  for (std::thread& t : flooders) t.join();
  const ReadProbe::Figures figures = probe.Stop();
  int posts = 0, refused = 0;
  std::string tally;
  for (const auto& [status, count] : statuses) {
    posts += count;
    if (status == 429 || status == 503) refused += count;
    tally += " " + std::to_string(count) + "x" + (status ? std::to_string(status) : "none");
  }
  std::printf("[ figures  ] flood of %d posts:%s; the good post %s after %.0f ms\n", posts,
              tally.c_str(), goodRes ? std::to_string(goodRes->status).c_str() : "unanswered",
              goodMs);
  RecordProperty("flood posts", tally);
  ExpectAllAnswered("flood", figures);
  EXPECT_GE(refused * 10, posts * 8) << "most flood posts refused (429 or 503)";
  ASSERT_TRUE(goodRes) << "the good post was not answered in 10 s";
  EXPECT_EQ(goodRes->status, 201) << goodRes->body;
  EXPECT_LT(goodMs, 5000);
}

TEST(BoardShutdown, EndsOnSigtermWhileClientsHoldOn) {
  Board board;
  ASSERT_TRUE(board.Started());
  std::atomic<bool> over{false};
  std::thread slow([&] {  // a header line every 2 s
    RawConnection connection(board.Port());
    if (!connection.IsOpen() ||
        connection.Send("GET /healthz HTTP/1.1\r\n", RawClock::now() + 1s) != RawSent::kAll) {
      return;
    }
    for (int i = 0; i < 10 && !over; ++i) {
      if (connection.Send("X-Slow: a\r\n", RawClock::now() + 1s) != RawSent::kAll) return;
      for (int w = 0; w < 20 && !over; ++w) std::this_thread::sleep_for(100ms);
    }
  });
  RawConnection idle(board.Port());
  ASSERT_TRUE(idle.IsOpen());
  const auto until = RawClock::now() + 5s;
  ASSERT_EQ(idle.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", until), RawSent::kAll);
  ASSERT_TRUE(idle.Read(until));
  std::this_thread::sleep_for(1s);
  const auto start = RawClock::now();
  const std::optional<int> status = test_support::StopWithin(board.Process(), SIGTERM, 15s);
  const double ms = MsSince(start);
  over = true;
  slow.join();
  std::printf("[ figures  ] SIGTERM to the end: %.0f ms\n", ms);
  ASSERT_TRUE(status) << "still running 15 s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BoardSite, ServesOnlyTheFolderWithTypesAndCompressedTwins) {
  const TempFolder folder("board-site");
  const fs::path site = folder / "site";
  fs::create_directories(site);
  fs::create_directories(folder / "outside");
  std::ofstream(folder / "outside" / "secret.txt") << "secret-outside";
  std::ofstream(site / "index.html") << "<p>the game</p>";
  std::ofstream(site / "a.wasm", std::ios::binary) << std::string("\0asm\1\0\0\0", 8);
  std::ofstream(site / "a.data", std::ios::binary) << std::string(3000, '\x7f');
  std::string js;
  for (int i = 0; i < 200; ++i) js += "console.log('plain " + std::to_string(i) + "');\n";
  std::ofstream(site / "a.js") << js;
  const std::string a = (site / "a.js").string();
  ASSERT_EQ(std::system(("gzip -kn9 " + a).c_str()), 0);
  // brotli is one of the test packages (tools/setup-deps.sh test).
  ASSERT_EQ(std::system(("brotli -k " + a).c_str()), 0);
  fs::create_directory_symlink(folder / "outside", site / "link-out");
  fs::create_symlink("/etc/passwd", site / "link-passwd");
  Board board({"--site", site.string()});
  ASSERT_TRUE(board.Started());

  struct Case {
    std::string target;
    std::string headers;
    int status;            // 0: any 4xx
    const char* type;      // "": not looked at
    std::string body;      // "": not looked at
    const char* encoding;  // Content-Encoding wanted ("": none)
  };
  std::vector<Case> cases = {
      {"/index.html", "", 200, "text/html", "<p>the game</p>", ""},
      {"/a.wasm", "", 200, "application/wasm", ReadWhole(site / "a.wasm"), ""},
      {"/a.data", "", 200, "application/octet-stream", ReadWhole(site / "a.data"), ""},
      {"/a.js", "Accept-Encoding: gzip, deflate\r\n", 200, "", ReadWhole(a + ".gz"), "gzip"},
      {"/a.js", "", 200, "", js, ""},
      {"/link-passwd", "", 404, "", "", ""},
      {"/link-out/secret.txt", "", 404, "", "", ""},
  };
  cases.push_back({"/a.js", "Accept-Encoding: br\r\n", 200, "", ReadWhole(a + ".br"), "br"});
  for (const char* out : {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt",
                          "/%2E%2E/outside/secret.txt", "/x/../../outside/secret.txt",
                          "/x/%2e%2e/%2e%2e/outside/secret.txt", "/%2e%2e%2foutside%2fsecret.txt",
                          "/..%2f..%2f..%2f..%2f..%2fetc%2fpasswd", "/../../../../../etc/passwd"}) {
    cases.push_back({out, "", 0, "", "", ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.headers);
    const auto res = RawExchange(board.Port(), RawGet(c.target, c.headers), 5s);
    ASSERT_TRUE(res) << "no answer";
    if (c.status == 0) {
      EXPECT_TRUE(res->status >= 400 && res->status < 500) << res->status;
      EXPECT_EQ(res->body.find("secret-outside"), std::string::npos);
      EXPECT_EQ(res->body.find("root:"), std::string::npos);
      continue;
    }
    EXPECT_EQ(res->status, c.status);
    if (*c.type) {
      EXPECT_EQ(res->Header("content-type").rfind(c.type, 0), 0u) << res->Header("content-type");
    }
    if (!c.body.empty()) {
      EXPECT_TRUE(res->body == c.body) << res->body.size() << " bytes";
    }
    EXPECT_EQ(res->Header("content-encoding"), c.encoding);
    if (c.target == "/a.js") {
      EXPECT_NE(res->Header("vary").find("Accept-Encoding"), std::string::npos);
    }
  }
}

TEST(BoardAccessLog, OneCommonLogLineARequest) {
  const TempFolder folder("board-log");
  const fs::path log = folder / "access.log";
  // Submissions refused by their frames, not their number.
  Board board({"--access-log", log.string(), "--rate-limit", "0", "--rate-frames", "5000"});
  ASSERT_TRUE(board.Started());
  const std::vector<uint8_t> shortRun = RecordBotReplay(MODE_NORMAL, 41, 600);
  const std::vector<uint8_t> longRuns[] = {RecordBotReplay(MODE_NORMAL, 42, 6000),
                                           RecordBotReplay(MODE_NORMAL, 43, 6000)};
  struct Request {
    std::string line;  // as the log should quote it
    std::string text;
  };
  const std::vector<Request> requests = {
      {"GET /healthz HTTP/1.1", RawGet("/healthz")},
      {"GET /nothing/here HTTP/1.1", RawGet("/nothing/here")},
      {"POST /api/v1/runs?name=big HTTP/1.1",
       "POST /api/v1/runs?name=big HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
       "52428800\r\n\r\n"},
      {"POST /api/v1/runs?name=short HTTP/1.1", PostText(shortRun, "short")},
      {"POST /api/v1/runs?name=long HTTP/1.1", PostText(longRuns[0], "long")},
      {"POST /api/v1/runs?name=long HTTP/1.1", PostText(longRuns[1], "long")},
  };
  std::multiset<std::string> wanted;  // request, status and bytes as the log should say them
  std::set<int> seen;
  for (const Request& r : requests) {
    const auto res = RawExchange(board.Port(), r.text, 20s);
    ASSERT_TRUE(res) << r.line;
    seen.insert(res->status);
    wanted.insert("\"" + r.line + "\" " + std::to_string(res->status) + " " +
                  std::to_string(res->body.size()));
  }
  for (int status : {200, 201, 404, 413, 429}) ASSERT_EQ(seen.count(status), 1u) << status;
  ASSERT_TRUE(test_support::StopWithin(board.Process(), SIGTERM, 10s));  // all written
  const std::regex format(
      R"re(127\.0\.0\.1 - - \[\d\d/(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/\d{4}:\d\d:\d\d:\d\d \+0000\] ("[^"]*" \d{3} \d+))re");
  std::ifstream in(log);
  std::multiset<std::string> logged;
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, format)) << line;
    if (m.size() > 2) logged.insert(m[2]);
  }
  EXPECT_EQ(logged, wanted);
}

TEST(BoardTrustProxy, RateLimitCountsTheLastForwardedHopFromATrustedProxy) {
  const std::string clientA = "X-Forwarded-For: 203.0.113.5, 198.51.100.7\r\n";
  const std::string clientB = "X-Forwarded-For: 203.0.113.5, 198.51.100.8\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> statuses;  // for A, A, B, B, A
  };
  const Case cases[] = {
      {"trusted", {"--trust-proxy", "127.0.0.1", "--rate-limit", "2"}, {201, 201, 201, 201, 429}},
      {"not trusted", {"--rate-limit", "2"}, {201, 201, 429, 429, 429}},
  };
  uint32_t seed = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(c.options);
    ASSERT_TRUE(board.Started());
    const std::string* from[] = {&clientA, &clientA, &clientB, &clientB, &clientA};
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      const std::vector<uint8_t> replay = RecordBotReplay(MODE_NORMAL, ++seed, 3600);
      const auto res = RawExchange(
          board.Port(), PostText(replay, "p", "application/octet-stream", *from[i]), 20s);
      ASSERT_TRUE(res) << i;
      EXPECT_EQ(res->status, c.statuses[i]) << "post " << i << ": " << res->body;
    }
  }
}

}  // namespace
