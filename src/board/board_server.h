// The board's HTTP API (JSON under /api/v1) over a store: submissions verified by playing them,
// boards, runs and their replays, a health check; CORS for the origins allowed.
#pragma once
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board_rate_limit.h"
#include "board/board_store.h"

// The largest body taken: the largest replay the game writes (its runs buffer and the fixed
// header and checksum).
size_t BoardBodyCap();
// True when origin (http://H or https://H) names the host the request was sent to (its Host
// header): a page the board serves itself.
bool IsOwnOrigin(const std::string& origin, const std::string& host);

struct BoardServerSettings {
  int workers = 8;
  int rateLimit = 30;  // submissions a minute per address; 0: none
  int readTimeout = 5;
  int writeTimeout = 5;
  std::vector<std::string> allowOrigins;
  std::string site;  // a folder served at / (the web game); empty: none
};

class BoardServer {
 public:
  BoardServer(BoardStore& store, const BoardServerSettings& settings);
  // Binds host:port (port 0: any free one); the port, or -1 when it cannot.
  int Bind(const std::string& host, int port);
  // Serves until Stop.
  bool Serve();
  // Stops serving; safe from another thread.
  void Stop();

 private:
  void Routes();
  httplib::Server::HandlerResponse BeforeRouting(const httplib::Request& req,
                                                 httplib::Response& res);
  void PostRun(const httplib::Request& req, httplib::Response& res);
  void GetBoard(const httplib::Request& req, httplib::Response& res);
  void GetRun(const httplib::Request& req, httplib::Response& res);
  void GetReplay(const httplib::Request& req, httplib::Response& res);
  void GetPage(httplib::Response& res);

  BoardStore& store_;
  BoardServerSettings settings_;
  RateLimiter limiter_;
  httplib::Server http_;
};
