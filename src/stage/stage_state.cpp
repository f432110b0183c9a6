// The stage's file tables, the reset at the start of a game and the mode's music.
#include "stage/stage_state.h"

#include "platform/sound.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"

// Names the stage's files and sets the record to its values at the start of a game. The sound and
// image tables are indexed by SoundSlot and ImageSlot, so their rows must keep the order of those
// enums, while the two-entry tables go by ModeIndex(). ResetStage writes the counters, empties the
// item slots and restarts the mode's music, leaving the loaded handles and the owner alone.
const char* const kStageSoundFiles[SE_COUNT] = {
    "res/se/bound.wav",        "res/se/jingle.wav",      "res/se/miss.wav",
    "res/se/miss_skull.wav",   "res/se/recover.wav",     "res/se/rosario_bound.wav",
    "res/se/rosario_fall.wav", "res/se/skull_bound.wav", "res/se/skull_fall.wav",
    "res/se/star_open.wav",    "res/se/teshget.wav",     "res/se/gameover.wav",
};

const char* const kStageImageFiles[IMG_COUNT] = {
    nullptr,                          // IMG_CATCHER: by mode
    nullptr,                          // IMG_CATCHER_ACTION: by mode
    "res/img/bound_effect.png",       // IMG_BOUND_EFFECT
    "res/img/tesh_G.png",             // IMG_JUMPER_G
    "res/img/tesh_B.png",             // IMG_JUMPER_B
    "res/img/tesh_R.png",             // IMG_JUMPER_R
    "res/img/star.png",               // IMG_STAR
    "res/img/cross.png",              // IMG_CROSS
    "res/img/skull.png",              // IMG_SKULL
    "res/img/budda.png",              // IMG_BUDDA
    "res/img/box.png",                // IMG_BOX
    "res/img/text/score_number.png",  // IMG_SCORE_NUMBER
    nullptr,                          // IMG_BACKGROUND: by mode
    "res/img/gameover.png",           // IMG_GAMEOVER
    "res/img/miss.png",               // IMG_MISS
    "res/img/miss_skull.png",         // IMG_MISS_SKULL
};

const char* const kCatcherFiles[2] = {"res/img/brisca_normal.png", "res/img/ilvane_normal.png"};
const char* const kCatcherActionFiles[2] = {"res/img/brisca_action.png",
                                            "res/img/ilvane_action.png"};
const char* const kBackgroundFiles[2] = {"res/img/fire_BG.png", "res/img/fire_BG2.png"};
const char* const kMusicFiles[2] = {"res/bgm/bgm.mp3", "res/bgm/bgm2.mp3"};

void StartStageMusic() {
  StartMusic(kMusicFiles[ModeIndex()], 3);
}

void ResetStage(StageState& s) {
  s.gameOverDone = 0;
  s.gameOver = 0;
  s.catcherPos = 0;
  s.stepFrame = 0;
  // These two values serve only until the first step, which schedules 5 items and then calls
  // UpdateSpeed. In MODE_NORMAL the first step therefore comes after 21 frames and the next after
  // 30.
  s.framesPerStep = 21;
  s.spawnsPerEvent = 5;
  s.score = 0;
  // Counted in hundreds of points: 1 stands for a score of 100.
  s.nextThreshold = 1;
  s.missActive = 0;
  s.missPos = 0;
  s.missKind = 0;
  s.missCount = 0;
  s.missStep = 0;
  // The first step raises this to 31, which meets the limit of 30 in TickStage, so items are
  // scheduled at once instead of 30 steps later.
  s.stepsSinceSpawn = 30;
  s.animFrame = 0;
  for (ItemSlot& item : s.items) item = ItemSlot{ITEM_JUMPER_G, 0, 0};
  if (IsMusicPlaying() == 1) HaltMusic();
  StartStageMusic();
}
