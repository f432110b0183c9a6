// The per-frame input state: keyboard and four joypads merged into button bits.
#pragma once
#include <cstdint>

enum ButtonBit : int32_t {
  BTN_DOWN = 0x01,
  BTN_LEFT = 0x02,
  BTN_RIGHT = 0x04,
  BTN_UP = 0x08,
  BTN_1 = 0x10,
  BTN_2 = 0x20,
  BTN_3 = 0x40,
};

extern uint8_t g_prevKeys[256];  // g_keys before the latest sample
extern uint8_t g_keys[256];      // key states of the latest sample, by scan code: 1 held
extern int32_t g_prevButtons;    // g_buttons before the latest sample
extern int32_t g_buttons;        // button bits of the latest sample
extern int32_t g_keyTable[8];    // entry i names the key that sets bit 4 + i

// True when the key is held in the latest sample and was not in the one before.
inline bool KeyPressed(int code) {
  return g_keys[code & 0xFF] != 0 && g_prevKeys[code & 0xFF] == 0;
}
// True when a button bit is set in the latest sample and was not in the one before.
inline bool ButtonPressed(int32_t bit) {
  return (g_buttons & bit) != 0 && (g_prevButtons & bit) == 0;
}

// Takes one sample: keeps the previous one, reads the keyboard and pads 1 to 4.
void UpdateInput();
// Puts the input state back to its start-up values (for tests).
void ResetInputState();
