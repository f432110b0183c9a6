// Watching a replay: the stage scene once, its input from the file.
#include "app/replay_watch.h"

#include <cstdio>

#include "platform/input_devices.h"
#include "replay/replay_player.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

// Runs a single stage visit with a ReplayPlayer as its input tap, then prints how it went. The
// replay's stage and the scene globals are set before the scene is built. The tap is cleared
// before the player goes out of scope, so no pointer to it is left behind.
void WatchReplay(const Replay& replay) {
  PrepareReplayStage(replay);
  g_nextScene = SCENE_STAGE;
  g_stageNumber = 1;
  ReplayPlayer player(replay);
  SetStageInputTap(&player);
  KeepOnlyFullscreenKey(true);
  scStageFire scene;
  scene.Run();
  KeepOnlyFullscreenKey(false);
  SetStageInputTap(nullptr);
  std::printf("%s\n", WatchedReplayLine(replay, player.Frames(), player.EndScore()).c_str());
  std::fflush(stdout);
}

std::string WatchedReplayLine(const Replay& replay, uint32_t frames, int32_t score) {
  const std::string recorded =
      std::to_string(replay.score) + " in " + std::to_string(replay.frames) + " frames";
  // Tested before the score, so a watch left after 100 of 300 frames counts as stopped even if the
  // scores agree.
  if (frames < replay.frames) {
    return "kessaria: replay stopped after " + std::to_string(frames) + " of " +
           std::to_string(replay.frames) + " frames, score " + std::to_string(score);
  }
  if (score == replay.score) return "kessaria: replay ended: score " + recorded + ", as recorded";
  return "kessaria: replay ended: score " + std::to_string(score) + ", recorded " + recorded;
}
