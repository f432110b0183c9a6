// The board's HTTP API (JSON under /api/v1) over a store: tickets, submissions verified by
// playing them, ranked and free boards, runs and their replays, a health check, the board page and
// the web game's files; CORS for the origins allowed.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "board/board_http.h"
#include "board/board_rate_limit.h"
#include "board/board_store.h"
#include "board/board_verify.h"

// The largest body taken: the largest replay the game writes (its runs buffer and the fixed
// header and checksum).
size_t BoardBodyCap();
// True when origin (http://H or https://H) names the host the request was sent to (its Host
// header): a page the board serves itself.
bool IsOwnOrigin(const std::string& origin, const std::string& host);

// Hands a replay to the verifier: false at once when it has no room for it; else done is
// called once with the verdict, from another thread.
using SubmitForVerification =
    std::function<bool(std::vector<uint8_t> replay, std::function<void(VerifyResult)> done)>;

struct BoardServerSettings {
  int rateLimit = 30;           // submissions a minute per address; 0: none
  int64_t rateFrames = 432000;  // frames of play a minute per address (two hours); 0: none
  int ticketLimit = 10;         // tickets a minute per address; 0: none
  int ticketLife = 900;         // seconds an unused ticket is good for
  int reviewTop = 10;           // a ranked run entering this top of its board is held; 0: none
  std::vector<std::string> allowOrigins;
  std::string site;  // a folder served at / (the web game); empty: none
};

class BoardServer : public HttpHandler {
 public:
  BoardServer(BoardStore& store, SubmitForVerification verify, const BoardServerSettings& settings);
  // Answers one request.
  void Handle(HttpRequest request, HttpReply reply) override;

 private:
  void Route(HttpRequest& req, HttpResponse& res, HttpReply& reply, bool& later);
  void PostRun(HttpRequest& req, HttpResponse& res, HttpReply& reply, bool& later);
  void Verified(const VerifyResult& verified, NewRun run, HttpResponse res, const HttpReply& reply);
  void PostTicket(const HttpRequest& req, HttpResponse& res);
  void GetBoard(const HttpRequest& req, uint8_t mode, RunStatus status, HttpResponse& res);
  void GetRun(int64_t id, HttpResponse& res);
  void GetReplay(const HttpRequest& req, int64_t id, HttpResponse& res);
  void GetPage(HttpResponse& res);
  void GetHealth(HttpResponse& res);
  bool GetSiteFile(const HttpRequest& req, HttpResponse& res);

  BoardStore& store_;
  SubmitForVerification verify_;
  BoardServerSettings settings_;
  std::filesystem::path siteRoot_;
  RateLimiter limiter_;
  RateLimiter ticketLimiter_;
  // The write check's last verdict, kept a second so that a flood of health checks is not a
  // flood of writes.
  std::mutex healthMutex_;
  std::chrono::steady_clock::time_point healthAt_{};
  std::string healthError_;
};
