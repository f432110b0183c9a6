// The fire stage's game state: one plain record with fixed arrays, plus its tables.
#pragma once
#include <cstdint>

class StageFire;

enum ItemKind : int32_t {
  ITEM_JUMPER_G = 1,
  ITEM_JUMPER_B = 2,
  ITEM_JUMPER_R = 3,
  ITEM_ROSARIO = 4,
  ITEM_SKULL = 5,
};

// Image slots; the renderer computes some indices, so the order is fixed.
enum ImageSlot : int {
  IMG_CATCHER = 0,
  IMG_CATCHER_ACTION = 1,
  IMG_BOUND_EFFECT = 2,
  IMG_JUMPER_G = 3,
  IMG_JUMPER_B = 4,
  IMG_JUMPER_R = 5,
  IMG_STAR = 6,
  IMG_CROSS = 7,
  IMG_SKULL = 8,
  IMG_BUDDA = 9,
  IMG_BOX = 10,
  IMG_SCORE_NUMBER = 11,
  IMG_BACKGROUND = 12,
  IMG_GAMEOVER = 13,
  IMG_MISS = 14,
  IMG_MISS_SKULL = 15,
  IMG_COUNT = 16,
};

enum SoundSlot : int {
  SE_BOUND = 0,
  SE_JINGLE = 1,
  SE_MISS = 2,
  SE_MISS_SKULL = 3,
  SE_RECOVER = 4,
  SE_ROSARIO_BOUND = 5,
  SE_ROSARIO_FALL = 6,
  SE_SKULL_BOUND = 7,
  SE_SKULL_FALL = 8,
  SE_STAR_OPEN = 9,
  SE_JUMPER_GET = 10,
  SE_GAMEOVER = 11,
  SE_COUNT = 12,
};

// Steps at which an item is bounce-tested at positions 0, 1 and 2, and the step it reaches the box.
struct ItemArc {
  int32_t bounce[3];
  int32_t box;
};
// The arc of each kind 1..5 (entry 0 is unused).
inline constexpr ItemArc kItemArcs[6] = {
    {{0, 0, 0}, 0},    {{5, 14, 21}, 26}, {{5, 12, 17}, 20},
    {{5, 10, 13}, 16}, {{5, 12, 17}, 20}, {{5, 10, 13}, 16},
};

constexpr int kItemSlots = 100;
constexpr int kTimelineCells = 100;

// One flying item.
struct ItemSlot {
  int32_t kind;    // 1..5, meaningful while active
  int32_t step;    // steps since launch (launch step is 1); negative while a fallen item lies
  uint8_t active;  // the slot holds a live item
};

// One coming step of the timeline.
struct TimelineCell {
  int32_t kind;     // item to launch when the cell reaches the head; 0 none
  uint8_t need[3];  // need[p]: a scheduled item must be bounced at position p on this step
};

struct StageState {
  StageFire* owner;
  int32_t stepFrame;
  int32_t framesPerStep;
  int32_t spawnsPerEvent;
  int32_t stepsSinceSpawn;
  int32_t missStep;
  int32_t catcherPos;
  int32_t animFrame;
  int32_t score;
  int32_t nextThreshold;
  int32_t missCount;
  uint8_t missActive;
  uint8_t gameOver;
  uint8_t gameOverDone;
  int32_t missPos;
  int32_t missKind;
  int32_t missKinds[3];
  ItemSlot items[kItemSlots];
  TimelineCell timeline[kTimelineCells];
  int32_t images[IMG_COUNT];
  int32_t sounds[SE_COUNT];
};

// File of each sound slot, and of each image slot that does not depend on the mode
// (nullptr for IMG_CATCHER, IMG_CATCHER_ACTION and IMG_BACKGROUND).
extern const char* const kStageSoundFiles[SE_COUNT];
extern const char* const kStageImageFiles[IMG_COUNT];
// The mode's catcher images, background and music (index: ModeIndex()).
extern const char* const kCatcherFiles[2];
extern const char* const kCatcherActionFiles[2];
extern const char* const kBackgroundFiles[2];
extern const char* const kMusicFiles[2];
