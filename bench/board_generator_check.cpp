// The board's check of a version 1 replay's generator state: a state a few thousand draws after
// its seeding (found at once), and a state made by hand (the whole bound undone to refuse it).
#include "board/board_generator_check.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/random.h"

namespace {

void BM_GeneratorCheck(benchmark::State& state) {
  RandomState s{};
  if (state.range(0) == 0) {
    SeedRandom(2027);
    for (int i = 0; i < 5000; ++i) RandomInt(1);
    s = SaveRandomState();
  } else {
    for (uint32_t i = 0; i < kRandomWords; ++i) s.words[i] = 0x9e3779b9u * (i + 1);
    s.next = 7;
  }
  const bool expected = state.range(0) == 0;
  for (auto _ : state) {
    if (GeneratorFromSomeSeed(s) != expected) state.SkipWithError("the check answered wrong");
  }
  state.SetLabel(expected ? "seeded, 5000 draws on" : "made by hand (the whole bound)");
}
BENCHMARK(BM_GeneratorCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
