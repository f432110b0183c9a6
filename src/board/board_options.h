// The command line of kessaria-board.
#pragma once
#include <string>
#include <vector>

struct BoardOptions {
  std::string db;                         // a SQLite file, or a postgresql:// address
  std::string host = "127.0.0.1";         // where to listen
  int port = 8080;                        // 0: any free port (printed when listening)
  int workers = 8;                        // requests served at once
  int rateLimit = 30;                     // submissions a minute per client address; 0: no limit
  int readTimeout = 5;                    // seconds a client may take to send its request
  int writeTimeout = 5;                   // seconds a client may take to take the answer
  std::vector<std::string> allowOrigins;  // origins whose pages may call the API
  std::string site;                       // the web game's files, served at /; empty: none
};

// Reads the arguments; false with a one-line reason in error.
bool ParseBoardOptions(int argc, const char* const* argv, BoardOptions& options,
                       std::string& error);
// The usage text.
const char* BoardUsage();
