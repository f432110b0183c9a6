// The codes touches hold: a count per code, the presses of this frame, and the one-frame gap
// that makes a second touch on a held code a press of its own.
#include "platform/input/touch_keys.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

std::array<uint8_t, 256> g_count{};    // touches holding each code
std::array<uint8_t, 256> g_pressed{};  // pressed since the frame's events began
std::array<uint8_t, 256> g_heldAtStart{};
std::array<uint8_t, 256> g_gap{};  // reads as up in this frame, for a press in the next

bool Valid(int code) {
  return code > 0 && code < 256;
}

}  // namespace

void PressTouchKey(int code) {
  if (!Valid(code)) return;
  const size_t i = static_cast<size_t>(code);
  if (g_heldAtStart[i] != 0) g_gap[i] = 1;
  if (g_count[i] < 255) ++g_count[i];
  g_pressed[i] = 1;
}

void ReleaseTouchKey(int code) {
  if (!Valid(code)) return;
  const size_t i = static_cast<size_t>(code);
  if (g_count[i] > 0) --g_count[i];
}

void StartTouchKeyFrame() {
  for (size_t i = 0; i < g_count.size(); ++i) {
    g_pressed[i] = 0;
    g_gap[i] = 0;
    g_heldAtStart[i] = g_count[i] != 0 ? 1 : 0;
  }
}

void ReleaseTouchKeys() {
  g_count.fill(0);
  g_pressed.fill(0);
  g_heldAtStart.fill(0);
  g_gap.fill(0);
}

bool TouchKeyDown(int code) {
  if (!Valid(code)) return false;
  const size_t i = static_cast<size_t>(code);
  return g_gap[i] == 0 && (g_count[i] != 0 || g_pressed[i] != 0);
}
