// Inside the platform: the window's finger, mouse and page-button events as the held keys of the
// zones the scene set (platform/touch.h).
#pragma once
#include <cstdint>

#include "platform/input/touch_layout.h"
#include "platform/touch.h"

union SDL_Event;

// Handles a finger, mouse button or motion event, or a queued page key
// (whose press opens the sound a gesture waits for); false for any other.
// Mouse events SDL makes from fingers, and finger events it makes from the mouse, are left out.
bool HandleTouchEvent(const SDL_Event& event);
// A page button (on the web) went down or up, between frames: the key is
// held or let go as a finger would, in order with the window's events at the next pump.
void QueuePageKey(int code, bool down);
// A new frame's events begin.
void StartTouchFrame();
// Every finger and button lets go (focus lost, platform ended).
void ReleaseTouches();
