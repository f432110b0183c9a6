// Inside the platform: its own keys, which never reach the game: F5 / F6 sound effects down /
// up, F7 / F8 music down / up, F10 scaling mode, F11 full screen, PrintScreen screenshot.
#pragma once

// True when the key is one of them, so neither its press nor its release goes to the game; a
// press that is not a key repeat acts.
bool HandleComfortKey(int sdlScancode, bool down, bool repeat);
// Shows the outcome of screenshots finished since the last call (once per pump).
void ReportScreenshots();
// F10's action: switches between sharp and fit scaling and shows the new mode.
void SwitchScalingMode();
