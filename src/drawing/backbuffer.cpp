// The software back buffer that drawing goes to, and its presented copy.
#include "drawing/backbuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kPixels = kBackBufferWidth * kBackBufferHeight;
constexpr uint32_t kBlack = 0xFF000000u;

struct Buffers {
  Buffers() {
    std::fill(first, first + kPixels, kBlack);
    std::fill(second, second + kPixels, kBlack);
  }
  uint32_t first[kPixels];
  uint32_t second[kPixels];
  uint32_t* back = first;
  uint32_t* presented = second;
  bool fillPending = false;  // back is to be filled with fillColour before it is used
  uint32_t fillColour = kBlack;
  // back is to be made a copy of presented before it is used: presenting swaps the two
  // buffers, and the copy is only needed by a frame that draws over the last one.
  bool copyPending = false;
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
  } else if (buffers.copyPending) {
    std::memcpy(buffers.back, buffers.presented, sizeof(uint32_t) * kPixels);
  }
  buffers.copyPending = false;
  return buffers.back;
}

uint32_t* PresentedBuffer() {
  return TheBuffers().presented;
}

void CopyBackBufferToPresented() {
  Buffers& buffers = TheBuffers();
  if (buffers.copyPending) return;  // nothing drawn since: presented already holds it
  BackBufferPixels();
  std::swap(buffers.back, buffers.presented);
  buffers.copyPending = true;
}

void ClearBackBuffer() {
  FillBackBuffer(kBlack);
}

void FillBackBuffer(uint32_t colour) {
  TheBuffers().fillPending = true;
  TheBuffers().copyPending = false;
  TheBuffers().fillColour = colour | kBlack;
}

void DiscardBackBufferFill() {
  TheBuffers().fillPending = false;
  TheBuffers().copyPending = false;
}
