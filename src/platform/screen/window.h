// Inside the platform: the SDL window that shows the 640x480 picture, scaled sharp or to fit,
// with the message overlay on top, and the caption, icon and full-screen setting asked for
// before or while it is open.
#pragma once
#include <cstdint>
#include <string>

#include "platform/screen/scaling.h"

// Creates the window, renderer and streaming texture with the settings asked for so far;
// false on failure.
bool OpenWindow();
// Destroys everything OpenWindow created and keeps its last settings; the settings stay.
void CloseWindow();
// Uploads a 640x480 0xAARRGGBB picture and presents it under the scaling mode, the overlay on top.
void PresentPicture(const uint32_t* pixels);
// Sets the caption: at once on an open window, else when it opens.
void SetWindowCaption(const std::string& title);
// Chooses the icon by resource id: at once on an open window, else when it opens.
void SetWindowIconId(int iconId);
// Full screen (desktop size) on or off: at once on an open window, else when it opens.
void SetWindowFullscreen(bool fullscreen);
// F11: switches between windowed and full screen.
void ToggleWindowFullscreen();
// F10: switches between sharp and fit scaling; the new mode.
ScalingMode ToggleScalingMode();
// The window was moved or resized: remembers its windowed size and place.
void NoteWindowGeometry();
// The drawable pixels of the open window and the scaling mode the picture is drawn with; false
// with no window.
bool PictureWindow(int& drawWidth, int& drawHeight, ScalingMode& scaling);
// The open window's size in the units of mouse events; false with no window.
bool WindowPointSize(int& width, int& height);
