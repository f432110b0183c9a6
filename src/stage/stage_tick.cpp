// One frame of play: the catcher follows the button presses, and every framesPerStep frames
// the whole game advances by one step.
#include <algorithm>

#include "platform/sound.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"
#include "stage/stage_state.h"

namespace {

// Advances the play record by one frame. TickStage moves the catcher every frame, but the items,
// timeline and speed change only on a step, once stepFrame reaches framesPerStep. On a step each
// live item ages by one and is judged against catcherPos at the bounce steps of its arc. Item code
// only notes a miss in the record; StartMiss acts on it after all items have been handled.
void Play(const StageState& s, int slot) {
  StartSound(s.sounds[slot], 1, 1);
}

void ClearSlot(ItemSlot& item) {
  item = ItemSlot{ITEM_JUMPER_G, 0, 0};
}

// Later lines win: a direct button overrides left and right, and BTN_3 overrides the other two.
// The result stays within 0..2, the positions the bounce tests use.
void MoveCatcher(StageState& s) {
  if (ButtonPressed(BTN_RIGHT) && s.catcherPos < 2) ++s.catcherPos;
  if (ButtonPressed(BTN_LEFT) && s.catcherPos > 0) --s.catcherPos;
  if (ButtonPressed(BTN_1)) s.catcherPos = 0;
  if (ButtonPressed(BTN_2)) s.catcherPos = 1;
  if (ButtonPressed(BTN_3)) s.catcherPos = 2;
}

// At score 340, h is 3 and t is 2: MODE_EXTRA gets 15 items and 16 frames per step, the other mode
// 13 items and 22 frames (22.5 cut down). t falls back to 0 at each hundred, so the normal pace
// eases from 24 frames at 99 to 28 at 100.
void UpdateSpeed(StageState& s) {
  const int h = s.score / 100;
  const int t = (s.score % 100) / 20;
  if (g_mode == MODE_EXTRA) {
    s.spawnsPerEvent = 5 + 2 * (h + t);
    s.framesPerStep = std::max(21 - std::min(h, 15) - t, 11);
  } else {
    s.spawnsPerEvent = 5 + 2 * h + t;
    const int frames = static_cast<int>(30.0 - 1.5 * std::min(h, 10) - 1.5 * t);
    s.framesPerStep = std::max(frames, 16);
  }
}

void Launch(StageState& s) {
  const int32_t kind = s.timeline[0].kind;
  if (kind == 0) return;
  for (ItemSlot& item : s.items) {
    // The item starts at step 0 because TickItems raises it to 1 in the same step. With no free
    // slot nothing is launched.
    if (!item.active) {
      item = ItemSlot{kind, 0, 1};
      return;
    }
  }
}

// Holds one miss only: if two items miss in the same step, the one in the later slot is kept.
void StartMissAt(StageState& s, ItemSlot& item, int pos) {
  s.missActive = 1;
  s.missPos = pos;
  s.missKind = item.kind;
  item.active = 0;
}

void TickJumper(StageState& s, ItemSlot& item) {
  // A green jumper needs the catcher at position 0 on step 5, 1 on step 14 and 2 on step 21, one
  // point each, and reaches the box on step 26.
  const ItemArc& arc = kItemArcs[item.kind];
  for (int pos = 0; pos < 3; ++pos) {
    if (item.step != arc.bounce[pos]) continue;
    if (s.catcherPos == pos) {
      ++s.score;
      Play(s, SE_BOUND);
    } else {
      StartMissAt(s, item, pos);
    }
    return;
  }
  if (item.step >= arc.box) {
    Play(s, SE_JUMPER_GET);
    item.active = 0;
  }
}

// A star that opens into a rosario (points) or a skull (to be let fall) at its first bounce.
void TickStar(StageState& s, ItemSlot& item) {
  // Negative steps never match a bounce, and each position has its own range. A star dropped at
  // position 0 goes from -60 to -57 and is removed three steps later.
  static constexpr int32_t kFallStep[3] = {-60, -40, -20};
  const bool rosario = item.kind == ITEM_ROSARIO;
  const ItemArc& arc = kItemArcs[item.kind];
  bool tested = false;
  for (int pos = 0; pos < 3 && !tested; ++pos) {
    if (item.step != arc.bounce[pos]) continue;
    tested = true;
    if (s.catcherPos == pos) {
      if (pos == 0) {
        if (rosario) ++s.score;
        Play(s, SE_STAR_OPEN);
      } else if (rosario) {
        s.score += 5;
        Play(s, SE_ROSARIO_BOUND);
      } else {
        Play(s, SE_SKULL_BOUND);
      }
    } else {
      item.step = kFallStep[pos];
      Play(s, rosario ? SE_ROSARIO_FALL : SE_SKULL_FALL);
    }
  }
  // A skull that reaches the box is a miss, with position 3 standing for the box. A rosario there
  // just ends, and letting either fall costs nothing.
  if (!tested && !rosario && item.step >= arc.box) {
    item.active = 0;
    s.missActive = 1;
    s.missPos = 3;
    s.missKind = ITEM_SKULL;
  }
  const int32_t step = item.step;
  if (step == -57 || step == -37 || step == -17 || (rosario && step >= arc.box)) item.active = 0;
}

void TickItems(StageState& s) {
  for (ItemSlot& item : s.items) {
    if (!item.active) continue;
    ++item.step;
    if (item.kind == ITEM_ROSARIO || item.kind == ITEM_SKULL) {
      TickStar(s, item);
    } else {
      TickJumper(s, item);
    }
  }
}

void PassThreshold(StageState& s) {
  // Uses >= because a rosario can jump past the mark, say from 198 to 203. Raising nextThreshold
  // makes each mark count once.
  if (s.score < s.nextThreshold * 100) return;
  const int32_t n = s.nextThreshold;
  if ((n == 2 || n == 5 || n == 8) && s.missCount > 0) {
    --s.missCount;
    Play(s, SE_RECOVER);
  }
  ++s.nextThreshold;
  Play(s, SE_JINGLE);
}

void StartMiss(StageState& s) {
  if (IsMusicPlaying() == 1) HaltMusic();
  for (ItemSlot& item : s.items) ClearSlot(item);
  s.missStep = 0;
  Play(s, s.missKind == ITEM_SKULL ? SE_MISS_SKULL : SE_MISS);
}

}  // namespace

bool TickStage(StageState& s) {
  MoveCatcher(s);
  if (++s.stepFrame < s.framesPerStep) return false;

  s.animFrame ^= 1;
  ++s.stepsSinceSpawn;
  s.stepFrame = 0;

  // Shifting first puts this step's cell at the head, where Launch reads it.
  std::copy(s.timeline + 1, s.timeline + kTimelineCells, s.timeline);
  s.timeline[kTimelineCells - 1] = TimelineCell{0, {0, 0, 0}};

  if (s.stepsSinceSpawn >= 30) {
    s.stepsSinceSpawn = 0;
    for (int i = 0; i < s.spawnsPerEvent; ++i) ScheduleItem(s);
  }
  // Runs after the scheduling and before the items, so points won in this step change the pace
  // from the next one.
  UpdateSpeed(s);
  Launch(s);
  TickItems(s);
  PassThreshold(s);
  if (s.missActive) StartMiss(s);
  return true;
}
