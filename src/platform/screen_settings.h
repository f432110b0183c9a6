// Inside the platform: the window settings asked for before and after PlatformInit.
#pragma once
#include <string>

struct ScreenSettings {
  std::string title;
  bool windowed = true;
  int iconId = 0;
  int bits = 32;  // colour depth of the current (or requested) mode
};

// The settings; PlatformInit opens the window with them.
ScreenSettings& CurrentScreenSettings();
// Paces FlipScreen from the next frame on as if it were the first (PlatformInit).
void ResetFramePacing();
