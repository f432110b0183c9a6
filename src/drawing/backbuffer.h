// The 640x480 software back buffer that drawing goes to, and its presented copy.
#pragma once
#include <cstdint>

// Size of the back buffer in pixels; rows are kBackBufferWidth pixels apart.
constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

// The back buffer, 0xAARRGGBB, with any pending fill done first. Always valid.
uint32_t* BackBufferPixels();
// The last presented frame, 0xAARRGGBB. Valid until the next CopyBackBufferToPresented.
uint32_t* PresentedBuffer();
// Makes the back buffer's picture the presented one; the back buffer goes on holding the same
// picture (copied back only if it is read before a fill covers it).
void CopyBackBufferToPresented();
// Fills the back buffer with opaque black.
void ClearBackBuffer();
// Fills the whole back buffer with an opaque colour. The fill is only done when the pixels are
// next needed, so a frame that then covers the screen with an opaque picture skips it.
void FillBackBuffer(uint32_t colour);
// Drops a fill that has not been done yet: the caller is about to cover every pixel.
void DiscardBackBufferFill();
