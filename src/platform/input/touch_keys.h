// Inside the platform: the scan codes that fingers, clicks and the page's buttons hold, read
// with the keyboard's. A code held by several touches stays held until the last one lets go.
#pragma once

// A touch began holding the code. It reads as held until the next StartTouchKeyFrame even if it
// is let go before then. When the code was already held as the frame began, it reads as up for
// this frame and held again from the next, so the new touch is a new press.
void PressTouchKey(int code);
// A touch holding the code let go of it.
void ReleaseTouchKey(int code);
// A new frame's events begin: codes pressed and already let go no longer read as held.
void StartTouchKeyFrame();
// Every touch lets go (focus lost, platform ended, scene changed).
void ReleaseTouchKeys();
// True when a touch holds the code in this frame.
bool TouchKeyDown(int code);
