// The player's settings in config.ini beside the volumes: the window in section Video, key
// bindings in section Keys.
#pragma once
#include "platform/video.h"

// Section Video of config.ini in the current directory: Width, Height (the window's size),
// X, Y (its place), Scaling (sharp or fit), Fullscreen (0 or 1). A missing or damaged value
// reads as its default: a size from the display, centred, windowed, and the scaling of
// DefaultScalingMode (sharp but on a touch screen).
VideoSettings LoadVideoSettings();
// Writes section Video; the size is left as the file has it when keepSize is set, and so is
// Fullscreen with keepFullscreen (settings asked for on the command line for one run only).
// A failure is ignored.
void SaveVideoSettings(const VideoSettings& settings, bool keepSize, bool keepFullscreen);
// Reads section Keys and binds each input named there (Left, Right, Up, Down, Position1 to 3,
// Start, Pause, Title, Quit) to its keys. Each unknown key name gives one line on stderr.
void LoadKeyBindings();
