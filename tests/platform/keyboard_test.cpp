// The keyboard: SDL scancodes to DirectInput scan codes, and key state from handled events.
#include "platform/input/keyboard.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "support/push_key.h"
#include "support/test_env.h"

namespace {

// Each row pins one SDL key to the DirectInput code the game reads. Rows that use a KEY_ name also
// tie that constant to the mapping, so changing either side alone fails here. Extended keys lie
// 128 above their plain twin: left Ctrl is 29 and right Ctrl 29 + 128 = 157, left Alt 56 and right
// Alt 184.
TEST(KeyboardMap, StandardKeysGetTheirScanCodes) {
  struct Case {
    SDL_Scancode sdl;
    int code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_BACKSPACE, 14},
      {SDL_SCANCODE_TAB, 15},        {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_P, KEY_P},       {SDL_SCANCODE_RETURN, KEY_RETURN},
      {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_L, 38},          {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_Z, KEY_Z},       {SDL_SCANCODE_X, KEY_X},
      {SDL_SCANCODE_C, KEY_C},       {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_RSHIFT, 54},     {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F10, 68},        {SDL_SCANCODE_F11, 87},
      {SDL_SCANCODE_F12, KEY_F12},   {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RCTRL, 157},     {SDL_SCANCODE_KP_DIVIDE, 181},
      {SDL_SCANCODE_RALT, 184},      {SDL_SCANCODE_HOME, 199},
      {SDL_SCANCODE_UP, KEY_UP},     {SDL_SCANCODE_PAGEUP, 201},
      {SDL_SCANCODE_LEFT, KEY_LEFT}, {SDL_SCANCODE_RIGHT, KEY_RIGHT},
      {SDL_SCANCODE_END, 207},       {SDL_SCANCODE_DOWN, KEY_DOWN},
      {SDL_SCANCODE_PAGEDOWN, 209},  {SDL_SCANCODE_INSERT, 210},
      {SDL_SCANCODE_DELETE, 211},    {SDL_SCANCODE_LGUI, 219},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectInputScanCode(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
  }
}

TEST(KeyboardMap, LettersAndDigitsAreCompleteAndNoTwoKeysShareACode) {
  // SDL numbers A to Z, then 1 to 9, then 0 without a gap, so this one range covers 36 keys.
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; ++sdl) {
    EXPECT_NE(DirectInputScanCode(sdl), 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
  }
  for (int sdl = SDL_SCANCODE_F1; sdl <= SDL_SCANCODE_F12; ++sdl) {
    EXPECT_NE(DirectInputScanCode(sdl), 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
  }
  std::map<int, int> seen;  // scan code -> SDL scancode
  // Walks the whole SDL range and builds the inverse map, so a table entry added later with a code
  // already in use is caught too.
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
    const int code = DirectInputScanCode(sdl);
    // 0 means the key has no code. Many scancodes share it, so counting them would report false
    // duplicates.
    if (code == 0 || sdl == SDL_SCANCODE_NONUSHASH) continue;  // ISO twin of backslash
    // Codes index the 256-byte array that ReadKeyboard fills; a larger one would write or read
    // past its end.
    EXPECT_LT(code, 256);
    // On a duplicate, emplace keeps the earlier entry and returns it, which lets the message name
    // both keys.
    const auto [it, fresh] = seen.emplace(code, sdl);
    EXPECT_TRUE(fresh) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl)) << " and "
                       << SDL_GetScancodeName(static_cast<SDL_Scancode>(it->second));
  }
  // Just below and just past the valid range: both must give 0 instead of indexing outside a
  // table.
  EXPECT_EQ(DirectInputScanCode(-1), 0);
  EXPECT_EQ(DirectInputScanCode(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(DirectInputScanCode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(Keyboard, HeldKeysFollowTheEventsThatPumpMessagesHandles) {
  // The driver variables have to be set before PlatformInit, because SDL picks its drivers when it
  // starts up.
  SetTestEnv("SDL_VIDEODRIVER", "dummy", false);
  SetTestEnv("SDL_AUDIODRIVER", "dummy", false);
  ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  // PushKey only queues the event; key state changes once PumpMessages handles the queue.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  EXPECT_EQ(IsKeyDown(KEY_Z), 0);  // not before the events are handled
  ASSERT_EQ(PumpMessages(), 0);
  unsigned char keys[256];
  ASSERT_EQ(ReadKeyboard(keys), 0);
  // Checks the full array, so a stray held code fails as well, and holds IsKeyDown to the same
  // answer as ReadKeyboard for every code.
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(keys[code], code == KEY_Z || code == KEY_LEFT ? 1 : 0) << code;
    EXPECT_EQ(IsKeyDown(code), keys[code]);
  }
  PushKey(SDL_KEYUP, SDL_SCANCODE_Z);
  PumpMessages();
  EXPECT_EQ(IsKeyDown(KEY_Z), 0);
  // Left had no release event, so it stays held across pumps; it is still down when PlatformEnd is
  // called below.
  EXPECT_EQ(IsKeyDown(KEY_LEFT), 1);
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
  PlatformEnd();
  EXPECT_EQ(IsKeyDown(KEY_LEFT), 0);  // nothing stays held past the platform's end
}

// A key pressed and released between two frames reads as held for one frame; a key held on
// reads as held until its release is handled.
TEST(Keyboard, KeyTapsBetweenFramesLastOneFrame) {
  ASSERT_EQ(PlatformInit(), 0) << SDL_GetError();
  // Z goes down and up inside one pump while X only goes down. Applying the events in order and
  // keeping just the final state would lose the Z tap.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
  PushKey(SDL_KEYUP, SDL_SCANCODE_Z);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_X);
  ASSERT_EQ(PumpMessages(), 0);
  unsigned char keys[256];
  ASSERT_EQ(ReadKeyboard(keys), 0);
  EXPECT_EQ(keys[KEY_Z], 1);
  EXPECT_EQ(IsKeyDown(KEY_Z), 1);
  EXPECT_EQ(IsKeyDown(KEY_X), 1);
  // Nothing is queued now, yet this pump starts a new frame: the Z tap expires, while X stays held
  // for want of a release.
  PumpMessages();
  EXPECT_EQ(IsKeyDown(KEY_Z), 0);
  EXPECT_EQ(IsKeyDown(KEY_X), 1);
  // Released, pressed again and released within one frame: still one frame held.
  PushKey(SDL_KEYUP, SDL_SCANCODE_X);
  // X is already held here, and the last of the three events is a release. The press in between is
  // what keeps X down for this frame; the empty pump after it lets go.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_X);
  PushKey(SDL_KEYUP, SDL_SCANCODE_X);
  PumpMessages();
  EXPECT_EQ(IsKeyDown(KEY_X), 1);
  PumpMessages();
  EXPECT_EQ(IsKeyDown(KEY_X), 0);
  PlatformEnd();
}

}  // namespace
