// The API's handlers. Every answer is JSON (a replay is its own bytes); every failure is a
// status with {"error": one line}. Reads are answered on the engine's threads; a submission is
// checked there and played by the verifier, and its answer goes out from the verifier's side.
#include "board/board_server.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/board_failure_log.h"
#include "board/board_generator_check.h"
#include "board/board_hash.h"
#include "board/board_name.h"
#include "board/board_page.h"
#include "board/board_range.h"
#include "board/board_site.h"
#include "board/board_ticket.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"

namespace {

using json = nlohmann::json;

constexpr int kDefaultLimit = 50;
// GetBoard's error text spells this number out, so the two must change together.
constexpr int kMaxLimit = 100;
constexpr int64_t kMaxOffset = 1000000000000LL;
// The largest number of 18 digits, the length at which RunId stops; it fits in an int64.
constexpr int64_t kMaxId = 999999999999999999LL;
constexpr int kBusyRetry = 5;  // seconds, when the verifier's queue is full
// Unspent tickets are forgotten once no run could still use them: past their life, the longest
// run and the slack for late arrivals.
constexpr int64_t kForgetAfterLifeMs = (int64_t{kMaxReplayFrames} * 1000 / 60) + 10 * 60 * 1000;

// Every value other than 1 reads as normal. The names are also part of the board addresses that
// Route compares.
const char* ModeName(uint8_t mode) {
  return mode == 1 ? "extra" : "normal";
}

// Bytes that are not valid UTF-8 are replaced in the output; the library's default would throw
// here, and an error answer could then fail in turn.
void Send(HttpResponse& res, int status, const json& body) {
  res.status = status;
  res.Set("Cache-Control", "no-store");
  res.Set("Content-Type", "application/json");
  res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
}

void SendError(HttpResponse& res, int status, const std::string& message) {
  Send(res, status, json{{"error", message}});
}

// UTC in whole seconds, the milliseconds cut off and not rounded: 59,999 ms is second 59. gmtime_r
// fills a local tm, since handlers run on several threads.
std::string IsoTime(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Shared by the board lists and the single run, so both show a run alike. The rank is given for
// ranked runs only, and the reason only when there is one.
json RowJson(const RunRow& row) {
  json out{{"id", row.id},
           {"mode", ModeName(row.mode)},
           {"name", row.name},
           {"score", row.score},
           {"frames", row.frames},
           {"length", RunLength(row.frames)},
           {"submitted", IsoTime(row.submittedMs)},
           {"status", RunStatusName(row.status)}};
  if (row.status == RunStatus::kRanked) out["rank"] = row.rank;
  if (!row.reason.empty()) out["reason"] = row.reason;
  return out;
}

// The ticket a replay names, by its hash, and the seed it plays from; false when it names none
// (a format without tickets, or a ticket field left empty).
bool ReplayTicketOf(const Replay& replay, ReplayHash& hash, uint32_t& seed) {
  const auto& ticket = replay.start.ticket;
  if (replay.start.version < 2 || ticket[0] == '\0') return false;
  hash = TicketHash(std::string_view(ticket.data(), ticket.size()));
  seed = replay.start.seed;
  return true;
}

// A whole number from min to max in a query parameter; def when it is absent.
bool QueryNumber(const HttpRequest& req, const char* key, int64_t min, int64_t max, int64_t def,
                 int64_t& out) {
  const auto text = req.Param(key);
  if (!text) {
    out = def;
    return true;
  }
  const auto value = ParseWholeNumber(*text, min, max);
  // A parameter that is present but malformed or out of range is refused, not replaced by the
  // default.
  if (!value) return false;
  out = *value;
  return true;
}

// Wall-clock time, for what is stored and shown. The rate limiters use the steady clock instead,
// which does not jump when the system time is set.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The id in /api/v1/runs/ID or /api/v1/runs/ID.krp; nullopt when the rest is not that.
std::optional<int64_t> RunId(std::string_view rest, bool& replay) {
  // Something must stand before the suffix: ".krp" alone is not taken as a replay and then fails
  // as a number.
  replay = rest.size() > 4 && rest.substr(rest.size() - 4) == ".krp";
  if (replay) rest.remove_suffix(4);
  if (rest.empty() || rest.size() > 18) return std::nullopt;
  return ParseWholeNumber(rest, 0, kMaxId);
}

// The board page's script or style, as built into the program; kept as the page is.
void SendPageFile(bool script, HttpResponse& res) {
  res.body = script ? BoardPageScript() : BoardPageStyle();
  res.Set("Cache-Control", "public, max-age=600");
  res.Set("Content-Type", script ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8");
}

// A 405 answer has to name the methods the address does take, hence the header beside the message.
void Allow(HttpResponse& res, const char* methods) {
  res.Set("Allow", methods);
  SendError(res, 405, "this address takes only " + std::string(methods));
}

}  // namespace

// A submission's body is the replay itself, so the cap on a body is the largest replay the
// verifier takes.
size_t BoardBodyCap() {
  return kMaxVerifyBytes;
}

// What follows the scheme must equal the Host exactly, port included: Host board:8080 does not
// match an origin that ends in plain board. Without a Host nothing is the server's own, or an
// origin of a bare scheme would match the empty text.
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

// An empty site setting leaves siteRoot_ empty, which turns GetSiteFile off. The ticket limiter
// gets 0 frames because only its Allow is used.
BoardServer::BoardServer(BoardStore& store, SubmitForVerification verify,
                         const BoardServerSettings& settings)
    : store_(store),
      verify_(std::move(verify)),
      settings_(settings),
      siteRoot_(settings.site.empty() ? std::filesystem::path() : SiteRoot(settings.site)),
      limiter_(settings.rateLimit, settings.rateFrames),
      ticketLimiter_(settings.ticketLimit, 0) {}

// Sends one answer per request: here, or, when PostRun has set later, from the verifier's
// callback, which holds its own copy of reply.
void BoardServer::Handle(HttpRequest req, HttpReply reply) {
  HttpResponse res;
  // Must stay the first header set: the failure path below cuts the list back to one entry and
  // relies on that being this one.
  res.Set("X-Content-Type-Options", "nosniff");
  bool later = false;
  try {
    Route(req, res, reply, later);
  } catch (const std::exception& e) {
    // The log gets the exception's text and the start of the path; the client is told only that
    // something failed.
    LogFailure(req.method + " " + req.path.substr(0, 16) + "...: " + e.what());
    // Drops what the handler had set before it threw, such as the type or range of a file, which
    // would be wrong for a JSON error.
    res.headers.resize(1);
    SendError(res, 500, "internal error");
    later = false;
  }
  if (!later) reply(std::move(res));
}

// Checks the origin first, before any handler can act, then tries the addresses from the API down
// to the site's files. Each branch fills res and returns; only PostRun may leave the answer for
// later.
void BoardServer::Route(HttpRequest& req, HttpResponse& res, HttpReply& reply, bool& later) {
  // A page from another origin may call the API only when its origin is allowed; browsers
  // always say the origin of a cross-origin call, so any other is refused here. The board's
  // own pages (the web game served with --site) say theirs on a POST: the Host they called.
  if (req.HasHeader("Origin")) {
    const std::string origin = req.Header("Origin");
    bool allowed = IsOwnOrigin(origin, req.Header("Host"));
    for (const std::string& o : settings_.allowOrigins) allowed = allowed || o == origin;
    if (!allowed) {
      res.close = true;
      return SendError(res, 403, "this origin may not use the board");
    }
    // The header names the caller's own origin instead of a wildcard, so a cache must keep answers
    // apart by Origin.
    res.Set("Access-Control-Allow-Origin", origin);
    res.Set("Vary", "Origin");
    // A browser's preflight ends here, with no handler run. An OPTIONS request without an Origin
    // goes on and is treated like any other method.
    if (req.method == "OPTIONS") {
      res.Set("Access-Control-Allow-Methods", "GET, POST");
      res.Set("Access-Control-Allow-Headers", "Content-Type");
      res.Set("Access-Control-Max-Age", "600");
      res.status = 204;
      return;
    }
  }
  const bool get = req.method == "GET" || req.method == "HEAD";
  const std::string& path = req.path;
  if (path == "/api/v1/tickets") {
    if (req.method != "POST") return Allow(res, "POST");
    return PostTicket(req, res);
  }
  if (path == "/api/v1/runs") {
    if (req.method != "POST") return Allow(res, "POST");
    return PostRun(req, res, reply, later);
  }
  constexpr std::string_view kBoards = "/api/v1/boards/", kRuns = "/api/v1/runs/";
  // Whole paths are compared, so a longer path or a trailing slash matches no board and falls
  // through to the checks below.
  for (const uint8_t mode : {0, 1}) {
    const std::string board = std::string(kBoards) + ModeName(mode);
    if (path != board && path != board + "/free") continue;
    if (!get) return Allow(res, "GET");
    return GetBoard(req, mode, path == board ? RunStatus::kRanked : RunStatus::kFree, res);
  }
  if (path.rfind(kRuns, 0) == 0) {
    bool replay = false;
    const auto id = RunId(std::string_view(path).substr(kRuns.size()), replay);
    // The id is judged before the method, so a malformed id is 404 for a POST too.
    if (!id) return SendError(res, 404, "not found");
    if (!get) return Allow(res, "GET");
    return replay ? GetReplay(req, *id, res) : GetRun(*id, res);
  }
  if (path == "/board") {
    if (!get) return Allow(res, "GET");
    return GetPage(res);
  }
  // The page's own files under /board/, apart from the web game's at /.
  if (path == "/board/board.js" || path == "/board/board.css") {
    if (!get) return Allow(res, "GET");
    return SendPageFile(path == "/board/board.js", res);
  }
  if (path == "/healthz") {
    if (!get) return Allow(res, "GET");
    return GetHealth(res);
  }
  // Tried last, so a site file cannot take the place of an address handled above. Methods other
  // than GET and HEAD skip it and get 404.
  if (get && GetSiteFile(req, res)) return;
  SendError(res, 404, "not found");
}

// The mode is checked before the limiter, so a malformed request costs the address no ticket.
void BoardServer::PostTicket(const HttpRequest& req, HttpResponse& res) {
  const auto mode = req.Param("mode");
  if (!mode || (*mode != "normal" && *mode != "extra")) {
    return SendError(res, 400, "mode is normal or extra");
  }
  int retryAfter = 0;
  if (!ticketLimiter_.Allow(req.client, RateLimiter::Clock::now(), retryAfter)) {
    res.Set("Retry-After", std::to_string(retryAfter));
    return SendError(res, 429, "too many tickets for this address; try again later");
  }
  const DealtTicket ticket = NewTicket();
  const int64_t now = NowMs();
  // Only the hash is handed to the store; the text leaves in this answer and nowhere else. The
  // last argument is the dealt time before which unspent tickets are forgotten: with ticketLife
  // 3600, one hour and kForgetAfterLifeMs before now.
  store_.DealTicket(TicketHash(ticket.text), *mode == "extra" ? 1 : 0, ticket.seed, now,
                    now - int64_t{settings_.ticketLife} * 1000 - kForgetAfterLifeMs);
  Send(res, 201,
       json{{"ticket", ticket.text},
            {"seed", ticket.seed},
            {"mode", *mode},
            {"expiresIn", settings_.ticketLife}});
}

// Checks run from cheap to costly: the submission limit, the name, the file's form, its claimed
// score, the duplicate, then the game time, and only then the verifier's queue. A refusal on the
// way returns with later still false, so Handle sends it.
void BoardServer::PostRun(HttpRequest& req, HttpResponse& res, HttpReply& reply, bool& later) {
  const auto now = RateLimiter::Clock::now();
  // Read on arrival, so the time a run waits in the verifier's queue does not count against its
  // submission time.
  const int64_t arrivedMs = NowMs();
  int retryAfter = 0;
  // Takes a token before the body is looked at, so refused submissions count towards the limit
  // too.
  if (!limiter_.Allow(req.client, now, retryAfter)) {
    res.Set("Retry-After", std::to_string(retryAfter));
    return SendError(res, 429, "too many submissions from this address; try again later");
  }
  std::string name, error;
  if (!CheckBoardName(req.Param("name").value_or(""), name, error)) {
    return SendError(res, 400, error);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(req.body.data());
  const size_t size = req.body.size();
  Replay replay;
  if (!ReadReplay(data, size, replay, error)) return SendError(res, 400, error);
  // A version 1 file holds the generator's words as the player's file says: only states some
  // seeding reaches are played.
  if (replay.start.version == 1 && !GeneratorFromSomeSeed(replay.start.random)) {
    return SendError(res, 422, "the generator's state cannot come from a seed");
  }
  // This is still the score the file claims. It spares playing a run the board would not keep; the
  // stored score is the verifier's.
  if (replay.score <= 0) {
    return SendError(res, 422,
                     replay.start.paused
                         ? "the run never scores: it is kept paused from its start; the board "
                           "keeps runs that score"
                         : "the run scores 0; the board keeps runs that score");
  }
  NewRun run;
  run.hash = HashGame(replay);
  // An early answer that saves the play and its game time. It does not reserve the hash: the same
  // game may be sent again while this one waits, so AddRun has the last word.
  if (store_.HasHash(run.hash)) {
    return SendError(res, 409, "this game is already on the board");
  }
  // Playing costs the server the run's length: the address pays it before it is played.
  if (!limiter_.Charge(req.client, replay.frames, now, retryAfter)) {
    res.Set("Retry-After", std::to_string(retryAfter));
    return SendError(res, 429,
                     "this address has sent more game time than the board plays for it in a "
                     "minute; try again later");
  }
  run.name = std::move(name);
  run.submittedMs = arrivedMs;
  run.hasTicket = ReplayTicketOf(replay, run.ticket, run.seed);
  run.ticketLifeMs = int64_t{settings_.ticketLife} * 1000;
  run.reviewTop = settings_.reviewTop;
  run.replay.assign(data, data + size);
  // The run has its own copy by now. data points into this body and must not be used from here on.
  req.body.clear();
  // Two copies are needed: the verifier consumes this one while the run keeps the other to be
  // stored.
  auto bytes = run.replay;
  // The answer's headers so far go with it (CORS).
  auto pending = std::make_shared<std::pair<NewRun, HttpResponse>>(std::move(run), res);
  // The callback can run after this call has returned, so it holds a copy of reply and not the
  // reference.
  auto answer = reply;
  const bool taken =
      verify_(std::move(bytes), [this, pending, answer](const VerifyResult& verified) mutable {
        // Handle's catch does not cover this code, which runs on the verifier's side. Without its
        // own, a failing store would leave the client with no answer.
        try {
          Verified(verified, std::move(pending->first), std::move(pending->second), answer);
        } catch (const std::exception& e) {
          LogFailure(std::string("storing a run: ") + e.what());
          // Starts from an empty response, since the pending one has already been moved from.
          HttpResponse failed;
          SendError(failed, 500, "internal error");
          answer(std::move(failed));
        }
      });
  // The queue refused the run, so the answer is given here. res was copied into pending, not
  // moved, and still has its headers.
  if (!taken) {
    res.Set("Retry-After", std::to_string(kBusyRetry));
    return SendError(res, 503, "the board is busy playing other runs; try again shortly");
  }
  // Set last, once the verifier has the run: from here the callback answers, and Handle must not.
  later = true;
}

// Called from the verifier's callback with the outcome of the play. Each path sends one reply; an
// exception from the store is left to the callback's catch.
void BoardServer::Verified(const VerifyResult& verified, NewRun run, HttpResponse res,
                           const HttpReply& reply) {
  switch (verified.status) {
    case VerifyStatus::kDamaged:
      SendError(res, 400, verified.error);
      return reply(std::move(res));
    case VerifyStatus::kDoesNotPlay:
      // Both pairs of figures are sent, so the player can see where the recording and the play
      // part.
      Send(res, 422,
           json{{"error", verified.error},
                {"recordedScore", verified.score},
                {"recordedFrames", verified.frames},
                {"playedScore", verified.playedScore},
                {"playedFrames", verified.playedFrames}});
      return reply(std::move(res));
    case VerifyStatus::kPlays:
      break;
    default:
      // Any other status says nothing about the replay itself, so the client is asked to come back
      // instead of being told the run is bad.
      LogFailure("verifying a run: " + verified.error);
      res.Set("Retry-After", std::to_string(kBusyRetry));
      SendError(res, 503, "the run could not be played just now; try again shortly");
      return reply(std::move(res));
  }
  // Mode, score and frames are filled in only here, from the verifier's result; PostRun leaves
  // them unset.
  run.mode = verified.mode;
  run.score = verified.score;
  run.frames = verified.frames;
  AddedRun added;
  // False when the hash is taken after all: the same game sent twice in a row can pass HasHash
  // both times and be played twice, but is stored once.
  if (!store_.AddRun(run, added)) {
    SendError(res, 409, "this game is already on the board");
    return reply(std::move(res));
  }
  res.Set("Location", "/api/v1/runs/" + std::to_string(added.id));
  json body{{"id", added.id},
            {"mode", ModeName(run.mode)},
            {"score", run.score},
            {"frames", run.frames},
            {"status", RunStatusName(added.status)}};
  if (added.status == RunStatus::kRanked) body["rank"] = added.rank;
  if (!added.reason.empty()) body["reason"] = added.reason;
  Send(res, 201, body);
  reply(std::move(res));
}

// One handler for the ranked and the free board; Route picks the status from the path.
void BoardServer::GetBoard(const HttpRequest& req, uint8_t mode, RunStatus status,
                           HttpResponse& res) {
  int64_t limit = 0, offset = 0;
  if (!QueryNumber(req, "limit", 1, kMaxLimit, kDefaultLimit, limit)) {
    return SendError(res, 400, "limit is a whole number from 1 to 100");
  }
  if (!QueryNumber(req, "offset", 0, kMaxOffset, 0, offset)) {
    return SendError(res, 400, "offset is a whole number from 0 on");
  }
  json runs = json::array();
  // limit is at most kMaxLimit here, so the cast to int loses nothing; offset stays 64 bits wide.
  for (const RunRow& row : store_.Runs(mode, status, static_cast<int>(limit), offset)) {
    runs.push_back(RowJson(row));
  }
  Send(res, 200,
       json{{"mode", ModeName(mode)},
            {"status", RunStatusName(status)},
            {"offset", offset},
            {"limit", limit},
            {"runs", runs}});
}

void BoardServer::GetRun(int64_t id, HttpResponse& res) {
  RunRow row;
  if (!store_.FindRun(id, row)) return SendError(res, 404, "no such run");
  Send(res, 200, RowJson(row));
}

void BoardServer::GetReplay(const HttpRequest& req, int64_t id, HttpResponse& res) {
  std::vector<uint8_t> bytes;
  if (!store_.FindReplay(id, bytes)) return SendError(res, 404, "no such run");
  res.Set("Content-Type", "application/octet-stream");
  res.Set("Content-Disposition", "attachment; filename=\"run-" + std::to_string(id) + ".krp\"");
  res.Set("Accept-Ranges", "bytes");
  // One range at most: no answer is longer than the file.
  const ByteRange range = ParseByteRange(req.Header("Range"), bytes.size());
  if (range.kind == ByteRange::kUnsatisfiable) {
    // With no range to give, the star form still tells the client the real length.
    res.Set("Content-Range", "bytes */" + std::to_string(bytes.size()));
    return SendError(res, 416, "the range is past the end of the replay");
  }
  // The last position is included: the first 100 bytes of 1000 read "bytes 0-99/1000".
  if (range.kind == ByteRange::kPart) {
    res.status = 206;
    res.Set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                 std::to_string(range.first + range.length - 1) + "/" +
                                 std::to_string(bytes.size()));
  }
  // Needs no case for the whole file: its range is first 0 and length size.
  res.body.assign(bytes.begin() + static_cast<ptrdiff_t>(range.first),
                  bytes.begin() + static_cast<ptrdiff_t>(range.first + range.length));
}

// Six lists, three for each mode, each cut at kBoardPageRuns. The page may be cached for ten
// minutes, so a new run can show up there later than in the API, whose answers are not stored.
void BoardServer::GetPage(HttpResponse& res) {
  BoardPageMode modes[2];
  for (uint8_t mode = 0; mode < 2; ++mode) {
    modes[mode].ranked = store_.Board(mode, kBoardPageRuns, 0);
    modes[mode].held = store_.Runs(mode, RunStatus::kHeld, kBoardPageRuns, 0);
    modes[mode].free = store_.Runs(mode, RunStatus::kFree, kBoardPageRuns, 0);
  }
  res.body = BoardPageHtml(modes[0], modes[1]);
  res.Set("Cache-Control", "public, max-age=600");
  res.Set("Content-Type", "text/html; charset=utf-8");
}

void BoardServer::GetHealth(HttpResponse& res) {
  std::string error;
  // Caught here and not in Handle, so that a store that cannot be reached gives a 503 with its
  // reason instead of a plain 500.
  try {
    store_.Ping();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty()) {
    // Held through the write as well, so callers that arrive together wait for one check and share
    // its result.
    std::lock_guard<std::mutex> lock(healthMutex_);
    const auto now = std::chrono::steady_clock::now();
    // The first call writes, as healthAt_ is still at its default. After that a result, good or
    // bad, stands for a second, so frequent probes cost at most one write a second.
    if (healthAt_ == std::chrono::steady_clock::time_point{} ||
        now - healthAt_ >= std::chrono::seconds(1)) {
      healthError_ = store_.CheckWrite();
      healthAt_ = now;
    }
    error = healthError_;
  }
  if (!error.empty()) {
    LogFailure("health check: " + error);
    return Send(res, 503, json{{"status", "failing"}, {"error", error}});
  }
  Send(res, 200, json{{"status", "ok"}});
}

// False means no such file, and Route goes on to its 404. True means res is filled, also when that
// is the 416 below.
bool BoardServer::GetSiteFile(const HttpRequest& req, HttpResponse& res) {
  SiteFile file;
  if (siteRoot_.empty() ||
      !FindSiteFile(siteRoot_, req.path, req.Header("Accept-Encoding"), file)) {
    return false;
  }
  // The web game's files, kept by browsers and proxies for ten minutes.
  res.Set("Content-Type", file.type);
  res.Set("Cache-Control", "public, max-age=600");
  res.Set("Accept-Ranges", "bytes");
  if (!file.encoding.empty()) res.Set("Content-Encoding", file.encoding);
  // Caches need this on the plain file too, or they could hand one client the form chosen for
  // another.
  if (file.hasTwins) res.Set("Vary", "Accept-Encoding");
  const ByteRange range = ParseByteRange(req.Header("Range"), file.size);
  if (range.kind == ByteRange::kUnsatisfiable) {
    res.Set("Content-Range", "bytes */" + std::to_string(file.size));
    SendError(res, 416, "the range is past the end of the file");
    return true;
  }
  if (range.kind == ByteRange::kPart) {
    res.status = 206;
    res.Set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                 std::to_string(range.first + range.length - 1) + "/" +
                                 std::to_string(file.size));
  }
  // The file is not read here: only its path and the span to send are passed on, the whole file
  // being offset 0 and its full size.
  res.file = file.path;
  res.fileOffset = range.first;
  res.fileLength = range.length;
  return true;
}
