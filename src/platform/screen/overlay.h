// Inside the platform: a short message (new volume, screenshot saved) shown for about a second
// over the presented picture, drawn by the window and never into the game's frame.
#pragma once
#include <string>
#include <string_view>

#include "platform/screen.h"

struct SDL_Renderer;
struct PixelRect;

// How long a message stays, in milliseconds.
constexpr int kOverlayMillis = 1000;

// Shows text (letters, digits, space and . : - / ( ) ', at most 52 characters) from now on,
// replacing any message.
void ShowOverlay(const std::string& text);
// Drops the message, shown or waiting: it belongs to the window that closes.
void ClearOverlay();
// The message shown at nowMillis (SDL ticks), or "" when none is.
std::string_view OverlayText(unsigned nowMillis);
// True where the 3x5 glyph of c has a lit cell (column x 0..2, row y 0..4).
bool GlyphCell(char c, int x, int y);
// Draws the current message, if any, in the top-left corner of the picture's rectangle.
void DrawOverlay(SDL_Renderer* renderer, const PixelRect& picture);
