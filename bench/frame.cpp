// Whole frames with the project's own art: a busy stage frame and a title frame, each drawn
// into the framebuffer and presented, beside a full-screen memcpy for scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/canvas_wide.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/draw_queue.h"
#include "scene/fade_box.h"
#include "scene/scene.h"
#include "stage/stage_render.h"
#include "stage/stage_scene.h"
#include "title/title.h"

namespace {

// Scripted platform in the source tree, so res/ is the project's art.
void StartPlatform() {
  static bool started = false;
  if (started) return;
  started = true;
  if (chdir(KESSARIA_SOURCE_DIR) != 0) return;
  EnableScriptedMode(ScriptedConfig{});
  PlatformInit();
}

// A mid-game record: score, two misses, the catcher, 20 items of every kind on every part of
// their arcs (two of them lying on the ground), one of them over a bounce effect.
void BusyStage(StageState& s) {
  s.framesPerStep = 21;
  s.stepFrame = 3;
  s.score = 1234;
  s.catcherPos = 1;
  s.animFrame = 1;
  s.missCount = 2;
  s.missKinds[0] = ITEM_JUMPER_B;
  s.missKinds[1] = ITEM_SKULL;
  const ItemSlot items[20] = {
      {1, 2, 1}, {1, 5, 1},  {1, 9, 1},  {1, 15, 1}, {1, 22, 1},  {1, 25, 1},  {2, 3, 1},
      {2, 8, 1}, {2, 13, 1}, {2, 18, 1}, {3, 4, 1},  {3, 7, 1},   {3, 11, 1},  {3, 14, 1},
      {4, 1, 1}, {4, 9, 1},  {4, 16, 1}, {5, 6, 1},  {5, -39, 1}, {4, -59, 1},
  };
  for (int i = 0; i < 20; ++i) s.items[i] = items[i];
}

// The busy stage frame drawn with the given canvas routines.
void StageFrame(benchmark::State& state, CanvasRoutines routines) {
  StartPlatform();
  state.SetLabel(CanvasUseRoutines(routines) ? CanvasWideName() : "base routines");
  StageFire stage;
  LoadStageAssets(stage.state);
  BusyStage(stage.state);
  FillEffect fade;
  fade.mode = 3;
  fade.colour = MakeColor(255, 255, 255);
  fade.param = 127;
  for (auto _ : state) {
    SetDrawTarget(kDrawTargetBack);
    ClearScreen();
    FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
    DrawStage(stage.state);
    QueueDraw(&fade, 0);
    FlushDrawQueue();
    FlipScreen();
    ClearScriptLog();
  }
  benchmark::DoNotOptimize(PresentedPixels()[0]);
  CanvasUseRoutines(CanvasRoutines::kWidest);
}

void BM_StageFrame(benchmark::State& state) {
  StageFrame(state, CanvasRoutines::kWidest);
}
BENCHMARK(BM_StageFrame);

// The same frame without the wide routines (AVX2, wasm SIMD), for comparison.
void BM_BaseRoutines_StageFrame(benchmark::State& state) {
  StageFrame(state, CanvasRoutines::kBase);
}
BENCHMARK(BM_BaseRoutines_StageFrame);

void BM_TitleFrame(benchmark::State& state) {
  StartPlatform();
  scTitle title;
  title.background = LoadImage("res/img/title_bg.png");
  title.background2 = LoadImage("res/img/title_bg2.png");
  title.scoreDigits = LoadImage("res/img/text/score_number.png");
  title.hiscoreCaption = LoadImage("res/img/title_hiscore.png");
  title.downHint = LoadImage("res/img/title_down.png");
  g_firstPlay = 0;
  g_mode = MODE_NORMAL;
  g_hiscore[MODE_NORMAL] = 12345;
  FillEffect fade;
  fade.mode = 3;
  fade.colour = MakeColor(255, 255, 255);
  fade.param = 127;
  for (auto _ : state) {
    QueueDraw(&fade, 0);
    title.DrawTitle();
    ClearScriptLog();
  }
  benchmark::DoNotOptimize(PresentedPixels()[0]);
}
BENCHMARK(BM_TitleFrame);

void BM_Memcpy_Fullscreen(benchmark::State& state) {
  std::vector<uint32_t> from(kScreenWidth * kScreenHeight, 0xFF102030u);
  std::vector<uint32_t> to(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy_Fullscreen);

}  // namespace

BENCHMARK_MAIN();
