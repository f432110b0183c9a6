// The window's size, place, scaling mode and full screen, which config.ini remembers.
#pragma once
#include "platform/screen/scaling.h"

struct VideoSettings {
  int width = 0;  // window size in screen units; 0: the largest multiple the display takes
  int height = 0;
  bool placed = false;  // x, y hold the window's place; else it opens centred
  int x = 0;
  int y = 0;
  ScalingMode scaling = ScalingMode::kSharp;
  bool fullscreen = false;
};

// The scaling a player who chose none gets: fit on a touch screen (the picture fills a phone's
// screen), sharp elsewhere.
ScalingMode DefaultScalingMode();
// Before PlatformInit: the settings the window opens with. A size that does not fit the display
// or a place off every display is not used. scale > 0 opens the window at that whole multiple of
// 640x480 instead of the size.
void SetVideoSettings(const VideoSettings& settings, int scale);
// The settings of the window as it was when last open (its windowed size and place even while
// it was full screen); false when no window has been open in this process.
bool LastVideoSettings(VideoSettings& out);
// Calls handler (none: nothing) after each switch of the scaling mode the player makes (F10, the
// page's button), so that the choice can be written at once: a page is never closed the way a
// program ends.
void SetScalingSwitchedHandler(void (*handler)());
