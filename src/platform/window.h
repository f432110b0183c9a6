// Inside the platform: the SDL window that shows the 640x480 picture, scaled to fit, and the
// caption, icon and full-screen setting asked for before or while it is open.
#pragma once
#include <cstdint>
#include <string>

// Creates the window, renderer and streaming texture with the settings asked for so far;
// false on failure.
bool OpenWindow();
// Destroys everything OpenWindow created; the settings stay.
void CloseWindow();
// Uploads a 640x480 0xAARRGGBB picture and presents it letterboxed at 4:3.
void PresentPicture(const uint32_t* pixels);
// Sets the caption: at once on an open window, else when it opens.
void SetWindowCaption(const std::string& title);
// Chooses the icon by resource id: at once on an open window, else when it opens.
void SetWindowIconId(int iconId);
// Full screen (desktop size) on or off: at once on an open window, else when it opens.
void SetWindowFullscreen(bool fullscreen);
// F11: switches between windowed and full screen.
void ToggleWindowFullscreen();
