// The title scene.
#pragma once
#include <cstdint>

#include "scene/scene.h"

enum TitleState : int32_t {
  TITLE_OPENING = -1,
  TITLE_MENU = 0,
  TITLE_OPEN = 1,
  TITLE_START = 2,
  TITLE_STARTING = 3,
  TITLE_SWITCH = 4,
  TITLE_SWITCHING = 5,
  TITLE_HOWTO = 6,
  TITLE_TO_HOWTO = 7,
};

class scTitle : public Scene {
 public:
  int32_t scoreDigits = -1;
  int32_t hiscoreCaption = -1;
  int32_t firstPlayImage = -1;
  int32_t downHint = -1;
  int32_t upHint = -1;
  int32_t background = -1;
  int32_t background2 = -1;
  int32_t howtoPage = -1;
  uint8_t quit = 0;
  int32_t startSound = -1;
  int32_t changeSound = -1;
  uint8_t howtoShown = 0;

  // The whole title visit; leaves SCENE_STAGE or SCENE_EXIT in g_nextScene.
  void Run() override;
  // Draws one frame of the title and presents it.
  void DrawTitle();
  // Loads the pictures the title's first frame shows in the current state.
  void LoadFirstFramePictures();
  // Loads file `index` of those the first frame does not need (the other pictures this visit
  // may show, then the two sounds); false when there is no such file.
  bool LoadLaterFile(int index);
};
