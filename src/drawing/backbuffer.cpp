// The software back buffer that drawing goes to. There is one buffer: presenting uploads it as
// it is, and the frame stays in it until the next frame starts drawing.
#include "drawing/backbuffer.h"

#include <algorithm>

namespace {

constexpr int kPixels = kBackBufferWidth * kBackBufferHeight;
constexpr uint32_t kBlack = 0xFF000000u;

struct Buffer {
  Buffer() { std::fill(pixels, pixels + kPixels, kBlack); }
  uint32_t pixels[kPixels];
  bool fillPending = false;  // pixels are to be filled with fillColour before they are used
  uint32_t fillColour = kBlack;
  bool presentedIntact = true;  // pixels still hold the last presented frame
};

Buffer& TheBuffer() {
  static Buffer buffer;
  return buffer;
}

// The pixels with any pending fill done, without handing them out for drawing.
uint32_t* FilledPixels(Buffer& buffer) {
  if (buffer.fillPending) {
    std::fill(buffer.pixels, buffer.pixels + kPixels, buffer.fillColour);
    buffer.fillPending = false;
  }
  return buffer.pixels;
}

}  // namespace

uint32_t* BackBufferPixels() {
  Buffer& buffer = TheBuffer();
  buffer.presentedIntact = false;
  return FilledPixels(buffer);
}

uint32_t* PresentedBuffer() {
  return TheBuffer().pixels;
}

bool PresentedFrameIntact() {
  return TheBuffer().presentedIntact;
}

void CopyBackBufferToPresented() {
  Buffer& buffer = TheBuffer();
  FilledPixels(buffer);
  buffer.presentedIntact = true;
}

void ClearBackBuffer() {
  FillBackBuffer(kBlack);
}

void FillBackBuffer(uint32_t colour) {
  TheBuffer().fillPending = true;
  TheBuffer().fillColour = colour | kBlack;
}

void DiscardBackBufferFill() {
  TheBuffer().fillPending = false;
}
