// The software back buffer that drawing goes to, and its presented copy.
#include "drawing/backbuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPixels = kBackBufferWidth * kBackBufferHeight;
constexpr uint32_t kBlack = 0xFF000000u;

struct Buffers {
  Buffers() {
    std::fill(back, back + kPixels, kBlack);
    std::fill(presented, presented + kPixels, kBlack);
  }
  uint32_t back[kPixels];
  uint32_t presented[kPixels];
  bool fillPending = false;  // back is to be filled with fillColour before it is used
  uint32_t fillColour = kBlack;
};

Buffers& TheBuffers() {
  static Buffers buffers;
  return buffers;
}

}  // namespace

uint32_t* BackBufferPixels() {
  Buffers& buffers = TheBuffers();
  if (buffers.fillPending) {
    std::fill(buffers.back, buffers.back + kPixels, buffers.fillColour);
    buffers.fillPending = false;
  }
  return buffers.back;
}

uint32_t* PresentedBuffer() {
  return TheBuffers().presented;
}

void CopyBackBufferToPresented() {
  std::memcpy(TheBuffers().presented, BackBufferPixels(), sizeof(uint32_t) * kPixels);
}

void ClearBackBuffer() {
  FillBackBuffer(kBlack);
}

void FillBackBuffer(uint32_t colour) {
  TheBuffers().fillPending = true;
  TheBuffers().fillColour = colour | kBlack;
}

void DiscardBackBufferFill() {
  TheBuffers().fillPending = false;
}
