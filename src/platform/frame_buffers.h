// Inside the platform: the presented copy of the back buffer.
#pragma once
#include <cstdint>

// The last presented frame, 640x480 0xAARRGGBB.
uint32_t* PresentedBuffer();
// Copies the back buffer to the presented buffer.
void CopyBackBufferToPresented();
// Fills the back buffer with opaque black.
void ClearBackBuffer();
// Fills the whole back buffer with an opaque colour. The fill is only done when the pixels are
// next needed, so a frame that then covers the screen with an opaque picture skips it.
void FillBackBuffer(uint32_t colour);
// Drops a fill that has not been done yet: the caller is about to cover every pixel.
void DiscardBackBufferFill();
