// The software back buffer that drawing goes to, and its presented copy.
#include "platform/backbuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/frame_buffers.h"
#include "platform/screen.h"

namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;
constexpr uint32_t kBlack = 0xFF000000u;

struct Buffers {
  Buffers() {
    // Both start as opaque black, so either can be read before anything is drawn.
    std::fill(back, back + kPixels, kBlack);
    std::fill(presented, presented + kPixels, kBlack);
  }
  uint32_t back[kPixels];
  uint32_t presented[kPixels];
};

Buffers& TheBuffers() {
  // Built on the first call, so other static initialisers may use it; the two frames, 640 * 480 *
  // 4 = 1,228,800 bytes each, stay off the stack.
  static Buffers buffers;
  return buffers;
}

}  // namespace

uint32_t* BackBufferPixels() {
  return TheBuffers().back;
}

uint32_t* PresentedBuffer() {
  return TheBuffers().presented;
}

void CopyBackBufferToPresented() {
  std::memcpy(TheBuffers().presented, TheBuffers().back, sizeof(uint32_t) * kPixels);
}

void ClearBackBuffer() {
  std::fill(TheBuffers().back, TheBuffers().back + kPixels, kBlack);
}
