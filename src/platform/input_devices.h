// Keyboard and joypads, read as DirectInput-style scan codes and pad bit sets.
#pragma once

// Scan codes the game uses.
enum KeyCode : int {
  KEY_ESCAPE = 1,
  KEY_P = 25,
  KEY_RETURN = 28,
  KEY_Z = 44,
  KEY_X = 45,
  KEY_C = 46,
  KEY_F12 = 88,
  KEY_UP = 200,
  KEY_LEFT = 203,
  KEY_RIGHT = 205,
  KEY_DOWN = 208,
};

// Pad bits: 0x1 down, 0x2 left, 0x4 right, 0x8 up, 0x10 << i for button i.
constexpr int kPadDown = 0x1;
constexpr int kPadLeft = 0x2;
constexpr int kPadRight = 0x4;
constexpr int kPadUp = 0x8;
constexpr int kPadButton0 = 0x10;

// Fills 256 bytes, one per scan code, with 1 (held) or 0.
int ReadKeyboard(unsigned char* keys);
// 1 if the key with this scan code is held, else 0.
int IsKeyDown(int code);
// Bit set of joypad n (1 to 4) alone; 0 if it is absent.
int ReadPad(int n);
// With true, the platform's own keys other than F11 (full screen) are swallowed and do nothing
// (volume, scaling, screenshots), as while a replay is watched; false gives them back.
void KeepOnlyFullscreenKey(bool only);
