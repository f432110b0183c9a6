// The per-frame input state: keyboard and four joypads merged into button bits.
#include "scene/input_state.h"

#include <cstring>

#include "platform/input_devices.h"

namespace {
// Keys of bits 4 to 11: Z, X, C for the three buttons the game reads, then A, S, D, Q, W.
constexpr int32_t kInitialKeyTable[8] = {KEY_Z, KEY_X, KEY_C, 30, 31, 32, 16, 17};
}  // namespace

uint8_t g_prevKeys[256] = {};
uint8_t g_keys[256] = {};
int32_t g_prevButtons = 0;
int32_t g_buttons = 0;
int32_t g_keyTable[8] = {KEY_Z, KEY_X, KEY_C, 30, 31, 32, 16, 17};

void UpdateInput() {
  std::memcpy(g_prevKeys, g_keys, sizeof g_keys);
  g_prevButtons = g_buttons;
  ReadKeyboard(g_keys);
  g_buttons = ReadPad(1) | ReadPad(2) | ReadPad(3) | ReadPad(4);
  if (g_keys[KEY_DOWN]) g_buttons |= BTN_DOWN;
  if (g_keys[KEY_LEFT]) g_buttons |= BTN_LEFT;
  if (g_keys[KEY_RIGHT]) g_buttons |= BTN_RIGHT;
  if (g_keys[KEY_UP]) g_buttons |= BTN_UP;
  for (int i = 0; i < 8; ++i) {
    if (g_keys[g_keyTable[i] & 0xFF]) g_buttons |= 1 << (4 + i);
  }
}

void ResetInputState() {
  std::memset(g_prevKeys, 0, sizeof g_prevKeys);
  std::memset(g_keys, 0, sizeof g_keys);
  g_prevButtons = 0;
  g_buttons = 0;
  std::memcpy(g_keyTable, kInitialKeyTable, sizeof g_keyTable);
}
