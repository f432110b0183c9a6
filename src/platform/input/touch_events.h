// Fingers and mouse clicks on the window as the game's keys: the scene says which zones it has,
// and each touch holds the key of the zone it landed on.
#pragma once
#include <cstdint>

#include "platform/input/touch_layout.h"

union SDL_Event;

// The scene on screen sets its zones; touches already down let go when the scene changes, and
// the page is told whether a game is on (for its pause and back buttons).
void SetTouchLayout(const TouchLayout& layout);
// The zones in use.
const TouchLayout& CurrentTouchLayout();
// Inside the platform: handles a finger, mouse button or motion event, or a queued page key
// (whose press opens the sound a gesture waits for); false for any other.
// Mouse events SDL makes from fingers, and finger events it makes from the mouse, are left out.
bool HandleTouchEvent(const SDL_Event& event);
// Inside the platform: a page button (on the web) went down or up, between frames: the key is
// held or let go as a finger would, in order with the window's events at the next pump.
void QueuePageKey(int code, bool down);
// Inside the platform: a new frame's events begin.
void StartTouchFrame();
// Inside the platform: every finger and button lets go (focus lost, platform ended).
void ReleaseTouches();
