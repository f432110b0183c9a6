// Inside the platform: the presented copy of the back buffer.
#pragma once
#include <cstdint>

// The last presented frame, 640x480 0xAARRGGBB.
uint32_t* PresentedBuffer();
// Copies the back buffer to the presented buffer.
void CopyBackBufferToPresented();
// Fills the back buffer with opaque black.
void ClearBackBuffer();
