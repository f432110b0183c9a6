// Verifying a replay headless, as stage-sim --replay does: frames per second over a
// ten-minute game played by the bot, and the size of that game's replay file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/scene.h"
#include "input/input_state.h"
#include "platform/random.h"
#include "render/draw_queue.h"
#include "replay/replay_format.h"
#include "replay/replay_input.h"
#include "replay/replay_player.h"
#include "stage/stage_bot.h"
#include "stage/stage_scene.h"

namespace {

constexpr uint32_t kSeed = 77;
constexpr uint32_t kTenMinutes = 10 * 60 * 60;  // frames at 60 per second

std::unique_ptr<StageFire> FreshStage() {
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  return stage;
}

// Ten minutes of the bot in the stage's frames, then F12 and the closing fade, recorded.
std::vector<uint8_t> RecordBotGame(uint8_t mode) {
  g_mode = mode;
  g_paused = 0;
  ResetInputState();
  auto stage = FreshStage();
  stage->phase = PHASE_OPEN;
  ResetStage(stage->state);
  SeedRandom(kSeed);
  ReplayStart start;
  start.mode = mode;
  start.random = SaveRandomState();
  std::vector<uint8_t> runs;
  uint32_t runCount = 0, frames = 0, length = 0;
  uint8_t last = 0;
  int32_t held = 0;
  while (!stage->quit) {
    held = frames < kTenMinutes ? BotButtons(stage->state, held) : 0;
    const uint8_t input = ReplayInputOf(held, false, frames == kTenMinutes, false);
    if (length > 0 && input != last) {
      AppendReplayRun(runs, last, length);
      ++runCount;
      length = 0;
    }
    last = input;
    ++length;
    ++frames;
    SampleReplayInput(input);
    StepStageFrame(*stage);
    DiscardDrawQueue();
  }
  AppendReplayRun(runs, last, length);
  ++runCount;
  return BuildReplayFile(start, stage->state.score, frames, runCount, runs);
}

void BM_ReplayVerify(benchmark::State& state) {
  const std::vector<uint8_t> file = RecordBotGame(static_cast<uint8_t>(state.range(0)));
  Replay replay;
  std::string error;
  if (!ReadReplay(file.data(), file.size(), replay, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = FreshStage();
    state.ResumeTiming();
    Replay checked;
    ReadReplay(file.data(), file.size(), checked, error);
    const ReplayOutcome outcome = RunReplayHeadless(checked, *stage, false, nullptr);
    if (outcome.score != replay.score || outcome.frames != replay.frames) {
      state.SkipWithError("the replay does not play as recorded");
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * replay.frames, benchmark::Counter::kIsRate);
  state.counters["frames"] = replay.frames;
  state.counters["fileBytes"] = static_cast<double>(file.size());
  state.counters["score"] = replay.score;
}
BENCHMARK(BM_ReplayVerify)->Arg(MODE_NORMAL)->Arg(MODE_EXTRA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
