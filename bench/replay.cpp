// Verifying a replay headless, as stage-sim --replay does: frames per second over a
// ten-minute game played by the bot, and the size of that game's replay file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "replay/replay_player.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

constexpr uint32_t kSeed = 77;
constexpr uint32_t kTenMinutes = 10 * 60 * 60;  // frames at 60 per second

// Sets every image and sound handle to -1, as this benchmark loads no assets.
std::unique_ptr<StageFire> FreshStage() {
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  return stage;
}

void BM_ReplayVerify(benchmark::State& state) {
  // Recorded once, outside the timing. The reading below supplies the score and frame count that
  // every timed run has to reach.
  const std::vector<uint8_t> file =
      RecordBotReplay(static_cast<uint8_t>(state.range(0)), kSeed, kTenMinutes);
  Replay replay;
  std::string error;
  if (!ReadReplay(file.data(), file.size(), replay, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    // Each run needs an unplayed stage, and building it is kept out of the measured time.
    state.PauseTiming();
    auto stage = FreshStage();
    state.ResumeTiming();
    Replay checked;
    // Parsing the file is timed along with playing it, since verifying a replay needs both.
    ReadReplay(file.data(), file.size(), checked, error);
    const ReplayOutcome outcome = RunReplayHeadless(checked, *stage, false, nullptr);
    // A different score or length means the run did not follow the recording, so its speed would
    // say nothing.
    if (outcome.score != replay.score || outcome.frames != replay.frames) {
      state.SkipWithError("the replay does not play as recorded");
      return;
    }
  }
  // Total frames over all iterations, which the library divides by the elapsed time.
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * replay.frames, benchmark::Counter::kIsRate);
  state.counters["frames"] = replay.frames;
  state.counters["fileBytes"] = static_cast<double>(file.size());
  state.counters["score"] = replay.score;
}
BENCHMARK(BM_ReplayVerify)->Arg(MODE_NORMAL)->Arg(MODE_EXTRA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
