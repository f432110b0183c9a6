// Window, screen mode and frame presentation.
#pragma once
#include <string>

// Size of the game's picture; the window scales it to fit.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// SetDrawTarget's argument for the back buffer.
constexpr int kDrawTargetBack = -2;

// 1 asks for a window (the game always runs windowed); 0 for full screen.
int ChangeWindowMode(int windowed);
// Sets the window caption (UTF-8).
int SetWindowTitle(const char* title);
// Chooses the window icon by resource id (102 is the game's icon).
int SetWindowIcon(int id);
// 0: no log file is written. The platform never writes one.
int SetLogOutput(int enable);
// Before PlatformInit: records the request and returns 0. After: 0 if the mode was set as
// asked, else nonzero. Setting a mode releases all images.
int SetScreenMode(int width, int height, int bits, int hz);
// The current mode.
int GetScreenMode(int* width, int* height, int* bits);
// Selects where drawing goes; kDrawTargetBack is the only target the game uses.
int SetDrawTarget(int target);
// Clears the back buffer to black.
int ClearScreen();
// Shows the back buffer and keeps the game at 60 frames per second.
int FlipScreen();
// Shows a short message (letters, digits, space and . : - /) over the picture for about a second,
// from any thread: taken up when the picture is next drawn.
void ShowOverlayLater(const std::string& text);
