// Speed of the fire stage's rules: frames of play per second at mid-game, and spawn attempts,
// beside the random draws and the record copy that bound them from below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/random.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_bot.h"
#include "stage/stage_rules.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {

constexpr uint32_t kSeed = 77;
constexpr int kMidGameScore = 500;
constexpr int kWindowFrames = 4000;  // about 200 steps: the speed stays mid-game

// A game at mid-game speed with items in flight, and the bot's buttons for the frames that
// follow, so that a benchmark can replay them over and over from the same start.
struct MidGame {
  std::unique_ptr<StageFire> stage = std::make_unique<StageFire>();
  StageState start{};
  int32_t startHeld = 0;  // the buttons held in the frame before the start
  std::vector<int32_t> buttons;
};

void Frame(StageState& s, int32_t before, int32_t now) {
  g_prevButtons = before;
  g_buttons = now;
  TickStage(s);
}

MidGame MakeMidGame(uint8_t mode) {
  g_mode = mode;
  MidGame game;
  StageState& s = game.stage->state;
  std::fill(std::begin(s.sounds), std::end(s.sounds), -1);
  std::fill(std::begin(s.images), std::end(s.images), -1);
  SeedRandom(kSeed);
  ResetStage(s);
  int32_t held = 0;
  while (s.score < kMidGameScore) {
    const int32_t now = BotButtons(s, held);
    Frame(s, held, now);
    held = now;
  }
  game.start = s;
  game.startHeld = held;
  SeedRandom(kSeed);
  for (int i = 0; i < kWindowFrames; ++i) {
    const int32_t now = BotButtons(s, held);
    game.buttons.push_back(now);
    Frame(s, held, now);
    held = now;
  }
  if (s.missActive) {
    std::fprintf(stderr, "the bot missed while recording\n");
    std::abort();
  }
  return game;
}

void BM_StageTick(benchmark::State& state) {
  MidGame game = MakeMidGame(static_cast<uint8_t>(state.range(0)));
  StageState& s = game.stage->state;
  int64_t steps = 0;
  int i = kWindowFrames;
  for (auto _ : state) {
    if (i == kWindowFrames) {
      state.PauseTiming();
      s = game.start;
      SeedRandom(kSeed);
      i = 0;
      state.ResumeTiming();
    }
    Frame(s, i == 0 ? game.startHeld : game.buttons[i - 1], game.buttons[i]);
    steps += s.stepFrame == 0;
    ++i;
  }
  state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
  state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
  state.counters["framesPerStep"] = game.start.framesPerStep;
}
BENCHMARK(BM_StageTick)->Arg(MODE_NORMAL)->Arg(MODE_EXTRA);

// What stage-sim --bot does per frame: the bot's decision, then the tick.
void BM_StageTickWithBot(benchmark::State& state) {
  MidGame game = MakeMidGame(static_cast<uint8_t>(state.range(0)));
  StageState& s = game.stage->state;
  int i = kWindowFrames;
  int32_t held = 0;
  for (auto _ : state) {
    if (i == kWindowFrames) {
      state.PauseTiming();
      s = game.start;
      SeedRandom(kSeed);
      held = game.startHeld;
      i = 0;
      state.ResumeTiming();
    }
    const int32_t now = BotButtons(s, held);
    Frame(s, held, now);
    held = now;
    ++i;
  }
  state.counters["frames/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageTickWithBot)->Arg(MODE_NORMAL)->Arg(MODE_EXTRA);

// One spawn event's attempts on the mid-game timeline, restored before every event.
void BM_ScheduleItem(benchmark::State& state) {
  MidGame game = MakeMidGame(static_cast<uint8_t>(state.range(0)));
  StageState& s = game.stage->state;
  const int attempts = game.start.spawnsPerEvent;
  SeedRandom(kSeed);
  for (auto _ : state) {
    std::copy(std::begin(game.start.timeline), std::end(game.start.timeline), s.timeline);
    for (int a = 0; a < attempts; ++a) ScheduleItem(s);
    benchmark::DoNotOptimize(s.timeline);
  }
  state.counters["attempts/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * attempts, benchmark::Counter::kIsRate);
  state.counters["attemptsPerEvent"] = attempts;
}
BENCHMARK(BM_ScheduleItem)->Arg(MODE_NORMAL)->Arg(MODE_EXTRA);

// Reference: the two random draws that every attempt makes.
void BM_RandomIntPair(benchmark::State& state) {
  SeedRandom(kSeed);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RandomInt(31));
    benchmark::DoNotOptimize(RandomInt(19));
  }
  state.counters["pairs/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomIntPair);

// Reference: copying the whole record once, about the memory a step boundary touches.
void BM_CopyRecord(benchmark::State& state) {
  static StageState a{}, b{};
  for (auto _ : state) {
    a = b;
    benchmark::DoNotOptimize(&a);
    benchmark::ClobberMemory();
  }
  state.counters["copies/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyRecord);

}  // namespace

BENCHMARK_MAIN();
