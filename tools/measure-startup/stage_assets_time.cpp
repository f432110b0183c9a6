// stage-assets-time: starts the real platform, then times one LoadStageAssets of the given mode
// (normal or extra) on the project's art and prints the milliseconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

int main(int argc, char** argv) {
  if (chdir(KESSARIA_SOURCE_DIR) != 0) return 1;
  g_mode = argc > 1 && std::strcmp(argv[1], "extra") == 0 ? MODE_EXTRA : MODE_NORMAL;
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "stage-assets-time: the platform did not start\n");
    return 1;
  }
  StageState state{};
  const auto start = std::chrono::steady_clock::now();
  LoadStageAssets(state);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  int missing = 0;
  for (int image : state.images) missing += image < 0 ? 1 : 0;
  for (int sound : state.sounds) missing += sound < 0 ? 1 : 0;
  std::printf("LoadStageAssets (%s) took %.1f ms, %d files missing\n",
              g_mode == MODE_EXTRA ? "extra" : "normal", took.count(), missing);
  PlatformEnd();
  return 0;
}
