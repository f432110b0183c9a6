// The command line of kessaria-board.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BoardOptions {
  std::string db;                  // a SQLite file, or a postgresql:// address
  std::string host = "127.0.0.1";  // where to listen
  int port = 8080;                 // 0: any free port (printed when listening)
  int workers = 8;                 // threads serving connections; also the database connections
  int rateLimit = 30;              // submissions a minute per client address; 0: no limit
  int64_t rateFrames = 432000;     // frames of play a minute per client address; 0: no limit
  int ticketLimit = 10;            // tickets a minute per client address; 0: no limit
  int ticketLife = 900;            // seconds an unused ticket is good for
  int reviewTop = 10;              // ranked runs entering this top of a board are held; 0: none
  int readTimeout = 5;             // seconds for a request's whole header; also the idle time
  int bodyTimeout = 0;             // seconds for its whole body; 0: twice the read time-out
  int writeTimeout = 5;            // seconds a client may stall while taking an answer
  int maxConnections = 1024;       // connections open at once
  int maxPerAddress = 32;          // connections open at once from one address
  int verifiers = 4;               // processes playing submitted replays
  int verifyQueue = 16;            // submissions waiting for a verifier
  std::vector<std::string> allowOrigins;    // origins whose pages may call the API
  std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
  std::string site;                         // the web game's files, served at /; empty: none
  std::string accessLog;                    // a file for the access log, "-" for stdout; "": none
};

// Reads the arguments; false with a one-line reason in error.
bool ParseBoardOptions(int argc, const char* const* argv, BoardOptions& options,
                       std::string& error);
// The usage text.
const char* BoardUsage();
