// The globals that scenes share.
#include "scene/scene.h"

// Defines the state that scenes share; ResetSceneGlobals repeats each start value, so change both
// together.
int32_t g_nextScene = 0;
int32_t g_stageNumber = 0;
int32_t g_hiscore[2] = {0, 0};
uint8_t g_firstPlay = 0;
uint8_t g_mode = MODE_NORMAL;
uint8_t g_paused = 0;

void ResetSceneGlobals() {
  g_nextScene = 0;
  g_stageNumber = 0;
  g_hiscore[0] = g_hiscore[1] = 0;
  g_firstPlay = 0;
  g_mode = MODE_NORMAL;
  g_paused = 0;
}
