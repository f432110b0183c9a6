// kessaria-board: the world leaderboard server. Every submitted score is a replay it plays
// again by the game's rules; only runs that play as recorded are kept.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "board/board_options.h"
#include "board/board_server.h"
#include "board/board_store.h"

int main(int argc, char** argv) {
  BoardOptions options;
  std::string error;
  if (!ParseBoardOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kessaria-board: %s\n%s", error.c_str(), BoardUsage());
    return 2;
  }
  // SIGINT and SIGTERM end the server: blocked in every thread, awaited in one.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::error_code siteError;
  if (!options.site.empty() && !std::filesystem::is_directory(options.site, siteError)) {
    std::fprintf(stderr, "kessaria-board: --site %s is not a folder\n", options.site.c_str());
    return 2;
  }
  std::unique_ptr<BoardStore> store;
  try {
    store = OpenBoardStore(options.db, options.workers);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kessaria-board: %s\n", e.what());
    return 1;
  }
  BoardServerSettings settings;
  settings.workers = options.workers;
  settings.rateLimit = options.rateLimit;
  settings.readTimeout = options.readTimeout;
  settings.writeTimeout = options.writeTimeout;
  settings.allowOrigins = options.allowOrigins;
  settings.site = options.site;
  BoardServer server(*store, settings);
  const int port = server.Bind(options.host, options.port);
  if (port < 0) {
    std::fprintf(stderr, "kessaria-board: cannot listen on %s port %d\n", options.host.c_str(),
                 options.port);
    return 1;
  }
  std::printf("kessaria-board: listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);

  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    server.Stop();
  });
  const bool served = server.Serve();
  // Serve also ends when listening fails: wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return served ? 0 : 1;
}
