// Scenes, scene ids, game modes and the globals that scenes share.
#pragma once
#include <cstdint>

// A scene: Run is a whole frame loop; it returns after storing the next scene in g_nextScene.
class Scene {
 public:
  virtual ~Scene() = default;
  virtual void Run() = 0;
};

enum SceneId : int32_t {
  SCENE_EXIT = -1,
  SCENE_TITLE = 1,
  SCENE_STAGE = 4,
};

enum GameMode : uint8_t {
  MODE_NORMAL = 0,
  MODE_EXTRA = 1,
};

extern int32_t g_nextScene;    // the scene to run next
extern int32_t g_stageNumber;  // stage of SCENE_STAGE; only 1 exists
extern int32_t g_hiscore[2];   // best score of each game mode
extern uint8_t g_firstPlay;    // 1 until the first game of a run without a save file starts
extern uint8_t g_mode;         // MODE_NORMAL or MODE_EXTRA
extern uint8_t g_paused;       // the stage's pause flag, kept between stages

// The index of the current mode in per-mode tables: 1 for MODE_EXTRA, else 0.
inline int ModeIndex() {
  return g_mode == MODE_EXTRA ? 1 : 0;
}

// Puts every global above back to its value before AppMain (for tests).
void ResetSceneGlobals();
