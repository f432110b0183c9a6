// Inside the platform: the SDL window that shows the 640x480 picture, scaled to fit.
#pragma once
#include <cstdint>
#include <string>

// Creates the window, renderer and streaming texture; false on failure.
bool OpenWindow(const std::string& title, bool fullscreen, int iconId);
// Destroys everything OpenWindow created.
void CloseWindow();
// Uploads a 640x480 0xAARRGGBB picture and presents it letterboxed at 4:3.
void PresentPicture(const uint32_t* pixels);
// Sets the caption of the open window.
void SetOpenWindowTitle(const std::string& title);
// Sets the icon of the open window by resource id; false if there is none.
bool SetOpenWindowIcon(int iconId);
// Full screen (desktop size) on or off.
void SetWindowFullscreen(bool fullscreen);
// F11: switches between windowed and full screen.
void ToggleWindowFullscreen();
