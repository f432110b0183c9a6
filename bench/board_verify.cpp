// The board's verification: ten-minute bot games verified per second through the verifier pool
// with 1, 2 and 4 worker processes, and the cost of verifying one 24-hour game in this process.
// The program is its own worker: started with --verify-worker it runs RunVerifyWorker.
#include "board/board_verify.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "board/board_verifier_pool.h"
#include "board/board_verify_worker.h"
#include "replay/replay_bot.h"
#include "scene/scene.h"

namespace {

constexpr uint32_t kTenMinutes = 10 * 60 * 60;  // frames at 60 per second
constexpr uint32_t kDay = 24u * 3600u * 60u;    // frames
constexpr int kGamesPerRound = 16;              // distinct games submitted together
std::string g_self;                             // this program, to start as a worker

// Games are recorded once per mode and length and kept for every benchmark that needs them.
const std::vector<uint8_t>& BotGame(uint8_t mode, uint32_t seed, uint32_t frames) {
  static std::map<std::tuple<uint8_t, uint32_t, uint32_t>, std::vector<uint8_t>> games;
  auto& game = games[{mode, seed, frames}];
  if (game.empty()) game = RecordBotReplay(mode, seed, frames);
  return game;
}

void BM_PoolTenMinuteGames(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const auto mode = static_cast<uint8_t>(state.range(1));
  std::vector<std::vector<uint8_t>> games;
  games.reserve(kGamesPerRound);
  for (int i = 0; i < kGamesPerRound; ++i) {
    games.push_back(BotGame(mode, 100 + static_cast<uint32_t>(i), kTenMinutes));
  }
  VerifierPool pool(g_self, {"--verify-worker"}, workers, kGamesPerRound, std::chrono::minutes(1));
  std::mutex mutex;
  std::condition_variable finished;
  int left = 0;
  bool wrong = false;
  uint64_t frames = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      left = kGamesPerRound;
    }
    for (const std::vector<uint8_t>& game : games) {
      pool.Submit(game, [&](const VerifyResult& r) {
        std::lock_guard<std::mutex> lock(mutex);
        if (r.status != VerifyStatus::kPlays) wrong = true;
        frames += r.frames;
        if (--left == 0) finished.notify_one();
      });
    }
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return left == 0; });
  }
  if (wrong) state.SkipWithError("a game did not verify");
  state.SetItemsProcessed(state.iterations() * kGamesPerRound);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["framesPerGame"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations() * kGamesPerRound);
}
BENCHMARK(BM_PoolTenMinuteGames)
    ->ArgNames({"workers", "mode"})
    ->ArgsProduct({{1, 2, 4}, {MODE_NORMAL, MODE_EXTRA}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same games one after another in this process, for the pool's cost beside it.
void BM_VerifyTenMinuteGamesInProcess(benchmark::State& state) {
  const auto mode = static_cast<uint8_t>(state.range(0));
  std::vector<std::vector<uint8_t>> games;
  games.reserve(kGamesPerRound);
  for (int i = 0; i < kGamesPerRound; ++i) {
    games.push_back(BotGame(mode, 100 + static_cast<uint32_t>(i), kTenMinutes));
  }
  for (auto _ : state) {
    for (const std::vector<uint8_t>& game : games) {
      if (VerifyReplay(game.data(), game.size()).status != VerifyStatus::kPlays) {
        state.SkipWithError("a game did not verify");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kGamesPerRound);
}
BENCHMARK(BM_VerifyTenMinuteGamesInProcess)
    ->ArgName("mode")
    ->Arg(MODE_NORMAL)
    ->Arg(MODE_EXTRA)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_VerifyDayInProcess(benchmark::State& state) {
  const std::vector<uint8_t>& game = BotGame(static_cast<uint8_t>(state.range(0)), 7, kDay);
  for (auto _ : state) {
    const VerifyResult r = VerifyReplay(game.data(), game.size());
    if (r.status != VerifyStatus::kPlays) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["frames"] = r.frames;
  }
}
BENCHMARK(BM_VerifyDayInProcess)
    ->ArgName("mode")
    ->Arg(MODE_NORMAL)
    ->Arg(MODE_EXTRA)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--verify-worker") == 0) return RunVerifyWorker(0, 1);
  g_self = std::filesystem::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
