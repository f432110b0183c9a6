// kessaria-board: the world leaderboard server. Every submitted score is a replay it plays
// again by the game's rules, in verifier processes of its own; only runs that play as recorded
// are kept.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "board/board_access_log.h"
#include "board/board_admin.h"
#include "board/board_http.h"
#include "board/board_options.h"
#include "board/board_server.h"
#include "board/board_site.h"
#include "board/board_store.h"
#include "board/board_verifier_pool.h"
#include "board/board_verify_worker.h"

namespace {

constexpr const char* kWorkerFlag = "--verify-worker";
// The longest a verification may take: a 24-hour run of the extra mode takes some seconds.
constexpr std::chrono::seconds kVerifyLimit{60};

// The verifiers run this very program, even when its file has been replaced since it started.
constexpr const char* kOwnProgram = "/proc/self/exe";

}  // namespace

int main(int argc, char** argv) {
  // A verifier: replays in on standard input, verdicts out on standard output.
  if (argc == 2 && std::strcmp(argv[1], kWorkerFlag) == 0) {
    return RunVerifyWorker(STDIN_FILENO, STDOUT_FILENO);
  }
  // An operator's command on the database.
  if (argc >= 2 && std::strcmp(argv[1], "admin") == 0) return RunBoardAdmin(argc - 1, argv + 1);
  BoardOptions options;
  std::string error;
  if (!ParseBoardOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kessaria-board: %s\n%s", error.c_str(), BoardUsage());
    return 2;
  }
  // SIGINT and SIGTERM end the server: blocked in every thread, awaited in one. A write past a
  // size limit fails with an error instead of ending the program.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  if (!options.site.empty() && SiteRoot(options.site).empty()) {
    std::fprintf(stderr, "kessaria-board: --site %s is not a folder\n", options.site.c_str());
    return 2;
  }
  AccessLog accessLog;
  if (!options.accessLog.empty() && !accessLog.Open(options.accessLog)) {
    std::fprintf(stderr, "kessaria-board: cannot open the access log %s: %s\n",
                 options.accessLog.c_str(), std::strerror(errno));
    return 2;
  }
  // The verifiers start before the database's connections and the serving threads, with
  // nothing of them to inherit.
  VerifierPool verifiers(kOwnProgram, {kWorkerFlag}, options.verifiers, options.verifyQueue,
                         kVerifyLimit);
  std::unique_ptr<BoardStore> store;
  try {
    // The serving threads and the verifiers' answers (one thread each) use connections.
    store = OpenBoardStore(options.db, options.workers + options.verifiers);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kessaria-board: %s\n", e.what());
    return 1;
  }
  BoardServerSettings settings;
  settings.rateLimit = options.rateLimit;
  settings.rateFrames = options.rateFrames;
  settings.ticketLimit = options.ticketLimit;
  settings.ticketLife = options.ticketLife;
  settings.reviewTop = options.reviewTop;
  settings.allowOrigins = options.allowOrigins;
  settings.site = options.site;
  BoardServer board(
      *store,
      [&verifiers](std::vector<uint8_t> replay, std::function<void(VerifyResult)> done) {
        return verifiers.Submit(std::move(replay), std::move(done));
      },
      settings);
  HttpLimits limits;
  limits.threads = options.workers;
  limits.headerTime = std::chrono::seconds(options.readTimeout);
  limits.bodyTime =
      std::chrono::seconds(options.bodyTimeout > 0 ? options.bodyTimeout : 2 * options.readTimeout);
  limits.writeTime = std::chrono::seconds(options.writeTimeout);
  limits.bodyBytes = BoardBodyCap();
  limits.maxConnections = options.maxConnections;
  limits.maxPerAddress = options.maxPerAddress;
  limits.trustedProxies = options.trustedProxies;
  HttpServer server(board, limits, accessLog.IsOpen() ? &accessLog : nullptr);
  const int port = server.Bind(options.host, options.port);
  if (port < 0) {
    std::fprintf(stderr, "kessaria-board: cannot listen on %s port %d\n", options.host.c_str(),
                 options.port);
    return 1;
  }
  std::printf("kessaria-board: listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);

  // The first signal stops the server: no new connections, the requests in flight finished or,
  // after the drain time, closed. Serving's end for any other reason ends the waiter as well.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    const timespec tick{0, 100 * 1000 * 1000};
    while (!done) {
      if (sigtimedwait(&stops, nullptr, &tick) > 0) {
        server.Stop();
        break;
      }
    }
  });
  server.Serve();
  done = true;
  waiter.join();
  verifiers.Shutdown();
  server.Finish();
  return 0;
}
