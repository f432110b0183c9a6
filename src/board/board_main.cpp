// kessaria-board: the world leaderboard server. Every submitted score is a replay it plays
// again by the game's rules; only runs that play as recorded are kept.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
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

  // Once a signal came, the waiter stops the server until serving has ended (a signal that
  // comes before serving began stops it as soon as it begins); the end of serving for any
  // other reason (listening can fail too) ends the waiter as well.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    const timespec tick{0, 100 * 1000 * 1000};
    bool stopping = false;
    while (!done) {
      if (!stopping && sigtimedwait(&stops, nullptr, &tick) > 0) stopping = true;
      if (stopping) {
        server.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  });
  const bool served = server.Serve();
  done = true;
  waiter.join();
  return served ? 0 : 1;
}
