// Drawing the fire stage: background, score, miss marks, play field or miss scene, game over.
#include "stage/stage_render.h"

#include "platform/draw.h"
#include "scene/score_digits.h"

namespace {

// One bounce segment of an arc: it begins at step s0, lasts d steps and starts at x0; its
// height is H above the highest point Y0; the bounce effect stands at effectX.
struct BounceSegment {
  int s0, d, x0, H, Y0, effectX;
};

// The three bounce segments of each arc (index: kind 1..5; entry 0 unused).
constexpr BounceSegment kSegments[6][3] = {
    {},
    {{5, 9, 94, 252, 64, 75}, {14, 7, 244, 226, 90, 225}, {21, 5, 394, 203, 113, 375}},
    {{5, 7, 94, 196, 120, 75}, {12, 5, 244, 137, 179, 225}, {17, 3, 394, 95, 221, 375}},
    {{5, 5, 94, 140, 176, 75}, {10, 3, 244, 70, 246, 225}, {13, 3, 394, 56, 260, 375}},
    {{5, 7, 94, 196, 120, 75}, {12, 5, 244, 137, 179, 225}, {17, 3, 394, 95, 221, 375}},
    {{5, 5, 94, 140, 176, 75}, {10, 3, 244, 70, 246, 225}, {13, 3, 394, 56, 260, 375}},
};

// Above this step an item of the kind is in the last step before its box step.
constexpr int kBoxOpenAfter[6] = {0, 24, 18, 14, 18, 14};

constexpr int kItemCell = 100;
constexpr int kTurnCell = 80;
constexpr int kCatcherCell = 150;
constexpr int kBoxW = 200;
constexpr int kBoxH = 250;
constexpr int kBoxX = 460;
constexpr int kBoxY = 231;
constexpr int kCatcherX = 75;
constexpr int kCatcherY = 304;

bool IsJumper(int kind) {
  return kind >= ITEM_JUMPER_G && kind <= ITEM_JUMPER_R;
}
bool IsTurning(int kind) {
  return kind == ITEM_ROSARIO || kind == ITEM_SKULL;
}

// Jumper kind k's image slot.
int JumperImage(const StageState& s, int kind) {
  return s.images[IMG_JUMPER_G + kind - 1];
}

void DrawMissMarks(const StageState& s) {
  if (s.missCount <= 0) return;
  DrawImage(550, -5, s.images[IMG_MISS], 1);
  const int marks = s.missCount < 3 ? s.missCount : 3;
  for (int i = 0; i < marks; ++i) {
    const int x = 550 - 60 * i;
    const int kind = s.missKinds[i];
    if (IsJumper(kind)) {
      DrawImageRegion(x, 10, 200, 0, kItemCell, kItemCell, JumperImage(s, kind), 1, 0);
    } else if (kind == ITEM_SKULL) {
      DrawImageRegion(x + 10, 20, 0, 0, kTurnCell, kTurnCell, s.images[IMG_SKULL], 1, 0);
    }
  }
}

// Turn of a rosario or skull at the given step and frame: a quarter turn per step.
double TurnAngle(int step, int f, int F) {
  return (((step % 4) * F + f) * 6.283185307 / F) * 0.25;
}

// A fallen rosario or skull lies where it fell, turned as at the start of the step it fell in.
void DrawFallenItem(const StageState& s, const ItemSlot& item, int image) {
  const int segment = item.step < -40 ? 0 : item.step < -20 ? 1 : 2;
  const BounceSegment& fell = kSegments[item.kind][segment];
  const double angle = TurnAngle(fell.s0, 0, s.framesPerStep);
  const int x = fell.x0;
  DrawImageRegionRotated(x + 50, 449, 0, 0, kTurnCell, kTurnCell, 1.0, angle, image, 1, 0);
}

// An item in flight: its bounce effect, if any, then the item itself.
void DrawItem(const StageState& s, const ItemSlot& item) {
  const int kind = item.kind;
  const int F = s.framesPerStep;
  const int f = s.stepFrame;
  const int step = item.step;
  int image;
  if (IsJumper(kind)) {
    image = JumperImage(s, kind);
  } else if (IsTurning(kind)) {
    const bool star = step >= 0 && step < 5;
    image = s.images[star ? IMG_STAR : kind == ITEM_ROSARIO ? IMG_CROSS : IMG_SKULL];
  } else {
    return;
  }
  if (step < 0) {
    if (IsTurning(kind)) DrawFallenItem(s, item, image);
    return;
  }

  int x, y, cell;
  if (step < 5) {
    const int n = ((step * F + f) * 75 / F) / 5;
    const double t = n / 75.0;
    x = n + 19;
    y = static_cast<int>(36.0 + 280.0 * t * t);
    cell = 0;
  } else {
    const BounceSegment* seg = nullptr;
    for (const BounceSegment& candidate : kSegments[kind]) {
      if (step >= candidate.s0 && step < candidate.s0 + candidate.d) seg = &candidate;
    }
    if (seg == nullptr) return;
    const int o = (((step - seg->s0) * F + f) * 150 / F) / seg->d;
    const double v = (o - 75) / 150.0;
    x = o + seg->x0;
    y = static_cast<int>(v * v * seg->H * 4.0 + seg->Y0);
    cell = IsJumper(kind) && o < 75 ? 100 : 0;
    if (step == seg->s0 && f <= F / 2) {
      const int ex = f <= F / 4 ? 0 : kCatcherCell;
      DrawImageRegion(seg->effectX, kCatcherY, ex, 0, kCatcherCell, kCatcherCell,
                      s.images[IMG_BOUND_EFFECT], 1, 0);
    }
  }

  if (IsJumper(kind)) {
    DrawImageRegion(x, y, cell, 0, kItemCell, kItemCell, image, 1, 0);
  } else {
    DrawImageRegionRotated(x + 50, y + 50, 0, 0, kTurnCell, kTurnCell, 1.0, TurnAngle(step, f, F),
                           image, 1, 0);
  }
}

bool BoxOpen(const StageState& s) {
  for (const ItemSlot& item : s.items) {
    if (item.active && item.kind >= 1 && item.kind <= 5 && item.step > kBoxOpenAfter[item.kind]) {
      return true;
    }
  }
  return false;
}

}  // namespace

void DrawStage(const StageState& s) {
  DrawImage(0, 0, s.images[IMG_BACKGROUND], 0);
  DrawScoreDigits(s.score, 360, 10, s.images[IMG_SCORE_NUMBER]);
  DrawMissMarks(s);
  if (!s.missActive) {
    DrawPlayField(s);
  } else {
    DrawMissScene(s);
  }
  if (s.gameOver) DrawImage(120, 190, s.images[IMG_GAMEOVER], 1);
}

void DrawPlayField(const StageState& s) {
  const int bx = BoxOpen(s) ? kBoxW : 0;
  DrawImageRegion(kBoxX, kBoxY, bx, kBoxH, kBoxW, kBoxH, s.images[IMG_BOX], 1, 0);
  DrawImageRegion(kCatcherX + kCatcherCell * s.catcherPos, kCatcherY, kCatcherCell * s.animFrame, 0,
                  kCatcherCell, kCatcherCell, s.images[IMG_CATCHER], 1, 0);
  // Items are placed by fractions of a step; without a step length there is nothing to place.
  if (s.framesPerStep > 0) {
    for (const ItemSlot& item : s.items) {
      if (item.active) DrawItem(s, item);
    }
  }
  DrawImageRegion(kBoxX, kBoxY, bx, 0, kBoxW, kBoxH, s.images[IMG_BOX], 1, 0);
}

void DrawMissScene(const StageState& s) {
  const int by = s.missKind == ITEM_SKULL ? kBoxH : 0;
  DrawImageRegion(kBoxX, kBoxY, 400, by, kBoxW, kBoxH, s.images[IMG_BOX], 1, 0);
  DrawImageRegion(kCatcherX + kCatcherCell * s.catcherPos, kCatcherY, 0, 0, kCatcherCell,
                  kCatcherCell, s.images[IMG_CATCHER_ACTION], 1, 0);
  if (!IsJumper(s.missKind)) return;

  const int m = s.missStep;
  int x, cell;
  if (m >= 0 && m <= 2) {
    if (s.missPos < 0 || s.missPos > 2) return;
    x = 94 + 150 * s.missPos;
    cell = 200;
  } else if (m >= 10 && m <= 14) {
    const int walked = ((m - 10) * 21 + s.stepFrame) * 150;
    x = static_cast<int>(walked * 2.5 / 21.0 / 5.0 + 94.0);
    cell = 300;
  } else if (m >= 15 && m <= 23) {
    x = 489;
    const int blink = (m - 1) % 4;
    cell = blink == 2 || blink == 3 ? 500 : 400;
  } else {
    return;
  }
  DrawImageRegion(x, 379, cell, 0, kItemCell, kItemCell, JumperImage(s, s.missKind), 1, 0);
}
