// The API's handlers. Every answer is JSON (a replay is its own bytes); every failure is a
// status with {"error": one line}.
#include "board/board_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/board_hash.h"
#include "board/board_name.h"
#include "board/board_page.h"
#include "board/board_verify.h"
#include "board/board_workers.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"

namespace {

using json = nlohmann::json;
using httplib::Request;
using httplib::Response;

constexpr size_t kReplayFixedBytes = 2536;  // header and checksum
constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 100;
// Has 13 digits, the longest text QueryNumber accepts; a larger bound here needs a longer text
// there.
constexpr int64_t kMaxOffset = 1000000000000LL;

// Any value but 1 reads as normal. The two words are also the ones the boards route matches and
// GetBoard turns back into a mode.
const char* ModeName(uint8_t mode) {
  return mode == 1 ? "extra" : "normal";
}

void Send(Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

void SendError(Response& res, int status, const std::string& message) {
  Send(res, status, json{{"error", message}});
}

// Milliseconds are dropped, so 1500 gives 1970-01-01T00:00:01Z. gmtime_r fills a local tm, where
// gmtime would share one buffer between the worker threads.
std::string IsoTime(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

json RowJson(const RunRow& row) {
  return json{{"rank", row.rank},
              {"id", row.id},
              {"mode", ModeName(row.mode)},
              {"name", row.name},
              {"score", row.score},
              {"frames", row.frames},
              {"submitted", IsoTime(row.submittedMs)}};
}

// A whole decimal number from min to max in a query parameter; def when it is absent.
bool QueryNumber(const Request& req, const char* key, int64_t min, int64_t max, int64_t def,
                 int64_t& out) {
  if (!req.has_param(key)) {
    out = def;
    return true;
  }
  const std::string text = req.get_param_value(key);
  // Thirteen digits reach at most 9999999999999, far inside int64_t, so the loop below cannot
  // overflow. A parameter that is present but empty is refused and does not fall back to def.
  if (text.empty() || text.size() > 13) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // For a limit of "250" the loop builds 2, 25, 250, which is above 100 and refused; out is left
  // untouched on every refusal.
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// Wall-clock time, because the value is stored and shown as a date; the rate limiter uses the
// steady clock instead, which does not jump.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

size_t BoardBodyCap() {
  return kReplayRecordBytes + kReplayFixedBytes;
}

bool IsOwnOrigin(const std::string& origin, const std::string& host) {
  if (host.empty()) return false;
  for (const char* scheme : {"http://", "https://"}) {
    if (origin.rfind(scheme, 0) == 0 &&
        origin.compare(std::strlen(scheme), std::string::npos, host) == 0) {
      return true;
    }
  }
  return false;
}

BoardServer::BoardServer(BoardStore& store, const BoardServerSettings& settings)
    : store_(store), settings_(settings), limiter_(settings.rateLimit) {
  const size_t workers = static_cast<size_t>(settings_.workers);
  // httplib calls this when it starts listening and owns the queue it gets. The count is captured
  // by value, because the lambda outlives the constructor; the default 8 workers give 8 and 32.
  http_.new_task_queue = [workers] { return new BoundedWorkers(workers, workers * 4); };
  // Answers go out as soon as they are written, not held back for a delayed acknowledgement.
  http_.set_tcp_nodelay(true);
  http_.set_payload_max_length(BoardBodyCap());
  // httplib keeps a worker on a connection while it stays open, so these timeouts also bound how
  // long a silent client occupies one.
  http_.set_read_timeout(settings_.readTimeout, 0);
  http_.set_write_timeout(settings_.writeTimeout, 0);
  http_.set_keep_alive_timeout(settings_.readTimeout);
  http_.set_keep_alive_max_count(1000);
  // httplib looks in mounted folders before the GET routes, so a file in site with the path of a
  // route answers in its place.
  if (!settings_.site.empty()) {
    // The web game's files, kept by browsers and proxies for ten minutes.
    http_.set_mount_point("/", settings_.site);
    http_.set_file_request_handler([](const Request&, Response& res) {
      res.set_header("Cache-Control", "public, max-age=600");
    });
  }
  Routes();
}

int BoardServer::Bind(const std::string& host, int port) {
  // bind_to_any_port returns the chosen port itself, or -1, while bind_to_port only says whether
  // it worked.
  if (port == 0) return http_.bind_to_any_port(host);
  return http_.bind_to_port(host, port) ? port : -1;
}

// Needs a successful Bind first, and blocks the calling thread until Stop makes the listen call
// return.
bool BoardServer::Serve() {
  return http_.listen_after_bind();
}

void BoardServer::Stop() {
  http_.stop();
}

void BoardServer::Routes() {
  http_.set_pre_routing_handler(
      [this](const Request& req, Response& res) { return BeforeRouting(req, res); });
  // A std::runtime_error from the store ends up here. Its text goes to stderr only; the client
  // gets a plain 500 without database details.
  http_.set_exception_handler([](const Request& req, Response& res, const std::exception_ptr& ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "kessaria-board: %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                 what.c_str());
    SendError(res, 500, "internal error");
  });
  http_.set_error_handler([](const Request&, Response& res) {
    // httplib calls this for every error status, including those the handlers send through
    // SendError. Only an empty body is filled in, so that their own messages survive.
    if (res.body.empty()) {
      const char* message = res.status == 404   ? "not found"
                            : res.status == 413 ? "the body is larger than the largest replay"
                            : res.status == 400 ? "bad request"
                                                : "request refused";
      SendError(res, res.status, message);
    }
  });
  http_.Post("/api/v1/runs", [this](const Request& req, Response& res) { PostRun(req, res); });
  http_.Get(R"(/api/v1/boards/(normal|extra))",
            [this](const Request& req, Response& res) { GetBoard(req, res); });
  // Eighteen digits stay below the int64_t maximum of about 9.2e18, so std::stoll in GetRun and
  // GetReplay cannot throw. The pattern must match the whole path, which keeps the .krp form for
  // the next route.
  http_.Get(R"(/api/v1/runs/(\d{1,18}))",
            [this](const Request& req, Response& res) { GetRun(req, res); });
  http_.Get(R"(/api/v1/runs/(\d{1,18})\.krp)",
            [this](const Request& req, Response& res) { GetReplay(req, res); });
  http_.Get("/board", [this](const Request&, Response& res) { GetPage(res); });
  http_.Get("/healthz", [this](const Request&, Response& res) {
    // A failing database throws here and becomes a 500, so "ok" is sent only after the database
    // has answered.
    store_.Ping();
    Send(res, 200, json{{"status", "ok"}});
  });
}

// Runs before any route and before the body is read. Handled ends the request with what res holds;
// Unhandled lets routing go on with the headers set so far.
httplib::Server::HandlerResponse BoardServer::BeforeRouting(const Request& req, Response& res) {
  using HR = httplib::Server::HandlerResponse;
  res.set_header("X-Content-Type-Options", "nosniff");
  // A page from another origin may call the API only when its origin is allowed; browsers
  // always say the origin of a cross-origin call, so any other is refused here. The board's
  // own pages (the web game served with --site) say theirs on a POST: the Host they called.
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    bool allowed = IsOwnOrigin(origin, req.get_header_value("Host"));
    for (const std::string& o : settings_.allowOrigins) allowed = allowed || o == origin;
    if (!allowed) {
      // The body is still unread, and on a reused connection its bytes would stand where the next
      // request should begin.
      res.set_header("Connection", "close");
      SendError(res, 403, "this origin may not use the board");
      return HR::Handled;
    }
    res.set_header("Access-Control-Allow-Origin", origin);
    // The header above depends on who asks, so a cache must not give one origin's answer to
    // another.
    res.set_header("Vary", "Origin");
    // A browser's preflight is answered here, ahead of the limiter, so it costs no token.
    if (req.method == "OPTIONS") {
      res.set_header("Access-Control-Allow-Methods", "GET, POST");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
      res.status = 204;
      return HR::Handled;
    }
  }
  // The token is taken before the body is read or the replay played, so submissions refused later
  // count against the address too.
  if (req.method == "POST") {
    int retryAfter = 0;
    if (!limiter_.Allow(req.remote_addr, RateLimiter::Clock::now(), retryAfter)) {
      res.set_header("Retry-After", std::to_string(retryAfter));
      res.set_header("Connection", "close");
      SendError(res, 429, "too many submissions from this address; try again later");
      return HR::Handled;
    }
  }
  return HR::Unhandled;
}

// The checks run from cheap to dear: the name, the replay's form, its hash in the store, and only
// then playing it.
void BoardServer::PostRun(const Request& req, Response& res) {
  std::string name, error;
  if (!CheckBoardName(req.get_param_value("name"), name, error)) {
    SendError(res, 400, error);
    return;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(req.body.data());
  const size_t size = req.body.size();
  Replay replay;
  if (!ReadReplay(data, size, replay, error)) {
    SendError(res, 400, error);
    return;
  }
  NewRun run;
  run.hash = HashReplay(data, size);
  // Spares playing a replay that is already there. It does not settle the matter, since two equal
  // submissions can both pass it at once; AddRun decides.
  if (store_.HasHash(run.hash)) {
    SendError(res, 409, "this replay is already on the board");
    return;
  }
  const VerifyResult verified = VerifyReplay(data, size);
  if (verified.status == VerifyStatus::kDamaged) {
    SendError(res, 400, verified.error);
    return;
  }
  // The file could be read but did not play out as recorded, so the answer is 422 with both
  // results side by side, where a damaged file gets 400.
  if (verified.status != VerifyStatus::kPlays) {
    Send(res, 422,
         json{{"error", verified.error},
              {"recordedScore", verified.score},
              {"recordedFrames", verified.frames},
              {"playedScore", verified.playedScore},
              {"playedFrames", verified.playedFrames}});
    return;
  }
  // Mode, score and frames come from the verified replay; the name is the only field the client
  // states.
  run.mode = verified.mode;
  run.name = std::move(name);
  run.score = verified.score;
  run.frames = verified.frames;
  run.submittedMs = NowMs();
  // The very bytes that were hashed and played are stored, so a download matches the run's hash.
  run.replay.assign(data, data + size);
  int64_t id = 0, rank = 0;
  if (!store_.AddRun(run, id, rank)) {
    SendError(res, 409, "this replay is already on the board");
    return;
  }
  res.set_header("Location", "/api/v1/runs/" + std::to_string(id));
  Send(res, 201,
       json{{"id", id},
            {"mode", ModeName(run.mode)},
            {"score", run.score},
            {"frames", run.frames},
            {"rank", rank}});
}

void BoardServer::GetBoard(const Request& req, Response& res) {
  const uint8_t mode = req.matches[1] == "extra" ? 1 : 0;
  int64_t limit = 0, offset = 0;
  // The messages spell out the bounds by hand, so a change of kMaxLimit has to be made in this
  // text as well.
  if (!QueryNumber(req, "limit", 1, kMaxLimit, kDefaultLimit, limit)) {
    SendError(res, 400, "limit is a whole number from 1 to 100");
    return;
  }
  if (!QueryNumber(req, "offset", 0, kMaxOffset, 0, offset)) {
    SendError(res, 400, "offset is a whole number from 0 on");
    return;
  }
  // Starts as an array so that an offset past the last run answers [] and not null.
  json runs = json::array();
  for (const RunRow& row : store_.Board(mode, static_cast<int>(limit), offset)) {
    runs.push_back(RowJson(row));
  }
  Send(res, 200,
       json{{"mode", ModeName(mode)}, {"offset", offset}, {"limit", limit}, {"runs", runs}});
}

void BoardServer::GetRun(const Request& req, Response& res) {
  RunRow row;
  if (!store_.FindRun(std::stoll(req.matches[1]), row)) {
    SendError(res, 404, "no such run");
    return;
  }
  Send(res, 200, RowJson(row));
}

void BoardServer::GetReplay(const Request& req, Response& res) {
  const std::string id = req.matches[1];
  std::vector<uint8_t> bytes;
  if (!store_.FindReplay(std::stoll(id), bytes)) {
    SendError(res, 404, "no such run");
    return;
  }
  // The route admits only digits in id, so it needs no quoting in the file name.
  res.set_header("Content-Disposition", "attachment; filename=\"run-" + id + ".krp\"");
  res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
}

void BoardServer::GetPage(Response& res) {
  const std::string page =
      BoardPageHtml(store_.Board(0, kBoardPageRuns, 0), store_.Board(1, kBoardPageRuns, 0));
  // A new run can take ten minutes to show on this page, while the JSON answers carry no-store.
  res.set_header("Cache-Control", "public, max-age=600");
  res.set_content(page, "text/html; charset=utf-8");
}
