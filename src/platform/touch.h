// Fingers and mouse clicks on the window as the game's keys: the scene on screen says which
// zones it has, and each touch holds the key of the zone it landed on.
#pragma once
#include "platform/screen/scaling.h"

// What the touches of the scene on screen give. kNone: nothing.
enum class TouchScene { kNone, kTitle, kStage };

// The scene's touch zones. The stage: the picture's left, middle and right thirds give Z, X, C.
// The title: the mode line (when shown) gives its key, anywhere else gives Enter.
struct TouchLayout {
  TouchScene scene = TouchScene::kNone;
  PixelRect modeLine;    // in picture pixels; empty when no mode line is shown
  int modeLineKey = 0;   // scan code of the mode line (Up or Down)
  bool keysRead = true;  // the scene read its keys in this frame (the title reads none in a fade)
  bool operator==(const TouchLayout&) const = default;
};

// The scene on screen sets its zones; touches already down let go when the scene changes, and
// the page is told whether a game is on (for its pause and back buttons). A tap on the title's
// start that ends while the title reads no keys holds Enter until a frame in which it does, so a
// tap during a fade (the first frames of the title) is taken as the fade ends.
void SetTouchLayout(const TouchLayout& layout);
// The zones in use.
const TouchLayout& CurrentTouchLayout();
