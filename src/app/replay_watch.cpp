// Watching a replay: the stage scene once, its input from the file.
#include "app/replay_watch.h"

#include "platform/input_devices.h"
#include "replay/replay_player.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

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
}
