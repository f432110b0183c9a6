// The 640x480 software back buffer that drawing goes to, which is also the presented frame.
#pragma once
#include <cstdint>

// Size of the back buffer in pixels; rows are kBackBufferWidth pixels apart.
constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

// The back buffer, 0xAARRGGBB, with any pending fill done first. Always valid. The caller may
// draw on it, so from here on it no longer holds the presented frame (PresentedFrameIntact).
uint32_t* BackBufferPixels();
// The last presented frame, 0xAARRGGBB: the back buffer itself, so it is that frame only while
// PresentedFrameIntact() holds; after that it is the next frame as drawn so far.
uint32_t* PresentedBuffer();
// True while nothing has drawn on the back buffer since the last CopyBackBufferToPresented
// (a fill not yet done does not count: it has not touched the pixels).
bool PresentedFrameIntact();
// Makes the back buffer's picture the presented one (any pending fill done first); the back
// buffer goes on holding the same picture.
void CopyBackBufferToPresented();
// Fills the back buffer with opaque black.
void ClearBackBuffer();
// Fills the whole back buffer with an opaque colour. The fill is only done when the pixels are
// next needed, so a frame that then covers the screen with an opaque picture skips it.
void FillBackBuffer(uint32_t colour);
// Drops a fill that has not been done yet: the caller is about to cover every pixel.
void DiscardBackBufferFill();
