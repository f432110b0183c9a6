// board-load: measures a kessaria-board server on this machine's loopback. Bounded in count and
// in time; it talks to 127.0.0.1 only.
//
//   board-load submit --port N [--games G] [--clients C] [--minutes M] [--seconds S] [--pid P]
//                     [--frames F] [--tickets on]
//       posts G distinct bot games of M minutes each from C clients (keep-alive), at most S
//       seconds; prints verified submissions a second and the latency's p50 and p99.
//   board-load read --port N [--rate R] [--seconds S] [--clients C] [--offset O] [--pid P]
//       reads GET /api/v1/boards/normal?limit=50&offset=O at R requests a second, open loop
//       (each request's latency counted from when it was due); prints p50, p99 and misses.
//   board-load fill --db DB --rows N
//       puts N runs straight into a board's database (rows for the read figures; no replays).
// With --pid the server's resident memory (now and at its peak) is printed after the load.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board_hash.h"
#include "board/board_store.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most of everything, whatever is asked.
constexpr long kMaxGames = 100000;
constexpr long kMaxSeconds = 600;
constexpr long kMaxRate = 20000;
constexpr long kMaxRows = 10000000;
constexpr long kMaxClients = 64;

struct Options {
  std::string command;
  int port = 0;
  long games = 1000, clients = 4, minutes = 10, seconds = 60, rate = 1000, offset = 0;
  long rows = 0, pid = 0;
  long frames = 0;       // the games' length in frames, in place of --minutes
  bool tickets = false;  // each game from a ticket the server deals, sent once it may rank
  std::string db;
};

bool ParseLong(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.command = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    long port = 0;
    bool ok = true;
    if (key == "--port") {
      ok = ParseLong(value, 1, 65535, port);
      o.port = static_cast<int>(port);
    } else if (key == "--games") {
      ok = ParseLong(value, 1, kMaxGames, o.games);
    } else if (key == "--clients") {
      ok = ParseLong(value, 1, kMaxClients, o.clients);
    } else if (key == "--minutes") {
      ok = ParseLong(value, 1, 60, o.minutes);
    } else if (key == "--seconds") {
      ok = ParseLong(value, 1, kMaxSeconds, o.seconds);
    } else if (key == "--rate") {
      ok = ParseLong(value, 1, kMaxRate, o.rate);
    } else if (key == "--offset") {
      ok = ParseLong(value, 0, kMaxRows, o.offset);
    } else if (key == "--rows") {
      ok = ParseLong(value, 1, kMaxRows, o.rows);
    } else if (key == "--pid") {
      ok = ParseLong(value, 1, 1L << 22, o.pid);
    } else if (key == "--frames") {
      ok = ParseLong(value, 1, 60L * 3600 * 60, o.frames);
    } else if (key == "--tickets") {
      ok = std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0;
      o.tickets = std::strcmp(value, "on") == 0;
    } else if (key == "--db") {
      o.db = value;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "board-load: bad %s\n", key.c_str());
      return false;
    }
  }
  if ((argc - 2) % 2 != 0) return false;
  if (o.command == "fill") return !o.db.empty() && o.rows > 0;
  return (o.command == "submit" || o.command == "read") && o.port > 0;
}

double Percentile(std::vector<double> ms, double p) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  const size_t at = std::min(
      ms.size() - 1, static_cast<size_t>(std::lround(p * static_cast<double>(ms.size() - 1))));
  return ms[at];
}

void PrintMemory(long pid) {
  if (pid <= 0) return;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0 || line.rfind("VmHWM:", 0) == 0) {
      std::printf("server %s\n", line.c_str());
    }
  }
}

httplib::Client Client(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(30, 0);
  client.set_write_timeout(30, 0);
  return client;
}

// A bot game of frames from a ticket the server deals for its mode, naming the ticket; empty
// when no ticket is dealt.
std::string TicketedGame(httplib::Client& client, uint8_t mode, uint32_t frames) {
  auto res = client.Post(std::string("/api/v1/tickets?mode=") + (mode ? "extra" : "normal"));
  if (!res || res->status != 201) return {};
  const auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (!body.is_object() || !body.contains("ticket") || !body.contains("seed")) return {};
  const auto bytes = RecordBotReplay(mode, body["seed"].get<uint32_t>(), frames);
  Replay replay;
  std::string error;
  if (!ReadReplay(bytes.data(), bytes.size(), replay, error)) return {};
  const std::string ticket = body["ticket"].get<std::string>();
  ReplayStart start = replay.start;
  start.ticket.fill('\0');
  std::copy_n(ticket.begin(), std::min(ticket.size(), start.ticket.size()), start.ticket.begin());
  const auto file =
      BuildReplayFile(start, replay.score, replay.frames, replay.runCount,
                      std::vector<uint8_t>(replay.runs, replay.runs + replay.runBytes));
  return std::string(file.begin(), file.end());
}

int Submit(const Options& o) {
  // Distinct games: one seed each, from a random start so that runs differ from earlier runs
  // (or the seeds of the tickets dealt).
  const uint32_t firstSeed = std::random_device{}();
  const auto frames = static_cast<uint32_t>(o.frames > 0 ? o.frames : o.minutes * 3600);
  std::vector<std::string> games;
  const auto made = Clock::now();
  auto dealer = Client(o.port);
  for (long i = 0; i < o.games; ++i) {
    const uint8_t mode = i % 2 ? MODE_EXTRA : MODE_NORMAL;
    if (o.tickets) {
      games.push_back(TicketedGame(dealer, mode, frames));
      if (games.back().empty()) {
        std::fprintf(stderr, "board-load: no ticket dealt (is --ticket-limit 0 set?)\n");
        return 1;
      }
      continue;
    }
    const auto bytes = RecordBotReplay(mode, firstSeed + static_cast<uint32_t>(i), frames);
    games.emplace_back(bytes.begin(), bytes.end());
  }
  std::printf("recorded %ld bot games of %u frames in %.1f s\n", o.games, frames,
              std::chrono::duration<double>(Clock::now() - made).count());
  if (o.tickets) {
    // A run ranks only once its length has passed since its ticket was dealt (and a margin for
    // the clocks): wait that long after the last ticket.
    const auto due = Clock::now() + std::chrono::milliseconds(frames * 1020 / 60 + 1500);
    std::printf("waiting %.1f s for the tickets' runs to be due\n",
                std::chrono::duration<double>(due - Clock::now()).count());
    std::this_thread::sleep_until(due);
  }
  std::map<std::string, long> statuses;
  std::atomic<long> next{0};
  std::mutex m;
  std::vector<double> latencies;
  long created = 0, other = 0;
  const auto start = Clock::now();
  const auto until = start + std::chrono::seconds(o.seconds);
  auto work = [&] {
    auto client = Client(o.port);
    std::vector<double> mine;
    long mineCreated = 0, mineOther = 0;
    for (long i = next++; i < o.games && Clock::now() < until; i = next++) {
      const auto sent = Clock::now();
      auto res = client.Post("/api/v1/runs?name=load", games[i], "application/octet-stream");
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      if (res && res->status == 201) {
        ++mineCreated;
        mine.push_back(ms);
        const auto body = nlohmann::json::parse(res->body, nullptr, false);
        std::lock_guard<std::mutex> lock(m);
        ++statuses[body.is_object() ? body.value("status", "?") : "?"];
      } else {
        ++mineOther;
      }
    }
    std::lock_guard<std::mutex> lock(m);
    latencies.insert(latencies.end(), mine.begin(), mine.end());
    created += mineCreated;
    other += mineOther;
  };
  std::vector<std::thread> threads;
  for (long c = 0; c < o.clients; ++c) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("submitted %ld verified (201), %ld other, in %.2f s: %.1f verified/s\n", created,
              other, seconds, created / seconds);
  std::printf("latency of a 201: p50 %.2f ms, p99 %.2f ms (%ld clients)\n",
              Percentile(latencies, 0.50), Percentile(latencies, 0.99), o.clients);
  for (const auto& [status, count] : statuses) std::printf("  %s: %ld\n", status.c_str(), count);
  PrintMemory(o.pid);
  return other == 0 ? 0 : 1;
}

int Read(const Options& o) {
  const std::string path = "/api/v1/boards/normal?limit=50&offset=" + std::to_string(o.offset);
  const long total = o.rate * o.seconds;
  const auto start = Clock::now() + std::chrono::milliseconds(100);
  const double every = 1.0 / o.rate;  // seconds between two requests due
  // A server far behind is not waited for: the run ends at three times its length.
  const auto giveUp = start + std::chrono::seconds(3 * o.seconds);
  std::atomic<long> next{0};
  std::mutex m;
  std::vector<double> latencies;
  long failed = 0;
  auto work = [&] {
    auto client = Client(o.port);
    std::vector<double> mine;
    long mineFailed = 0;
    for (long i = next++; i < total && Clock::now() < giveUp; i = next++) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(i * every));
      std::this_thread::sleep_until(due);
      auto res = client.Get(path);
      if (!res || res->status != 200) ++mineFailed;
      mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    }
    std::lock_guard<std::mutex> lock(m);
    latencies.insert(latencies.end(), mine.begin(), mine.end());
    failed += mineFailed;
  };
  std::vector<std::thread> threads;
  for (long c = 0; c < o.clients; ++c) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long done = static_cast<long>(latencies.size());
  std::printf("read %s: %ld of %ld requests in %.2f s (%.0f/s asked, %.0f/s done), %ld failed\n",
              path.c_str(), done, total, seconds, static_cast<double>(o.rate), done / seconds,
              failed);
  std::printf("latency from when due: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              Percentile(latencies, 0.50), Percentile(latencies, 0.99), Percentile(latencies, 1.0));
  PrintMemory(o.pid);
  return failed == 0 && done == total ? 0 : 1;
}

int Fill(const Options& o) {
  auto store = OpenBoardStore(o.db, 1);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int32_t> score(0, 5000);
  const auto start = Clock::now();
  const long batch = 20000;
  for (long done = 0; done < o.rows;) {
    std::vector<NewRun> runs;
    for (long i = 0; i < batch && done < o.rows; ++i, ++done) {
      NewRun run;
      run.mode = static_cast<uint8_t>(done % 2);
      run.name = "fill " + std::to_string(done);
      run.score = score(random);
      run.frames = 36000;
      run.submittedMs = 1700000000000LL + done;
      const std::string key = "board-load fill " + std::to_string(done);
      run.hash = HashReplay(reinterpret_cast<const uint8_t*>(key.data()), key.size());
      runs.push_back(std::move(run));
    }
    store->ImportRuns(runs);
  }
  std::printf("filled %ld runs in %.1f s\n", o.rows,
              std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: board-load submit --port N [--games G] [--clients C] [--minutes M]"
                 " [--seconds S] [--pid P] [--frames F] [--tickets on]\n"
                 "       board-load read --port N [--rate R] [--seconds S] [--clients C]"
                 " [--offset O] [--pid P]\n"
                 "       board-load fill --db DB --rows N\n");
    return 2;
  }
  try {
    if (o.command == "submit") return Submit(o);
    if (o.command == "read") return Read(o);
    return Fill(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "board-load: %s\n", e.what());
    return 1;
  }
}
