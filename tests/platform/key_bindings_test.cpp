// Key bindings: names as SDL reads them, several keys per input, unknown names, and the codes
// the game sees while bound keys are held.
#include "platform/key_bindings.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/input_devices.h"

namespace {

enum Input { kLeft, kRight, kUp, kDown, kPos1, kPos2, kPos3, kStart, kPause, kTitle, kQuit };

std::vector<int> Codes(SDL_Scancode scancode, SDL_Keycode keycode) {
  int out[kMaxBoundCodes];
  const int n = BoundKeyCodes(scancode, keycode, out);
  std::vector<int> codes(out, out + n);
  std::sort(codes.begin(), codes.end());
  return codes;
}

bool Held(int code) {
  unsigned char keys[256];
  ReadKeyboard(keys);
  return keys[code] != 0;
}

class KeyBindingsTest : public testing::Test {
 protected:
  void SetUp() override { ResetKeyBindings(); }
  void TearDown() override {
    ResetKeyBindings();
    ReleaseAllKeys();
  }
};

TEST_F(KeyBindingsTest, NamesSeveralKeysAndUnknownNames) {
  struct Case {
    const char* value;
    std::vector<std::string> unknown;
    std::vector<SDL_Keycode> bound;  // keys that now give the input's code
  };
  const Case cases[] = {
      {"Q,Escape", {}, {SDLK_q, SDLK_ESCAPE}},
      {" q , escape ", {}, {SDLK_q, SDLK_ESCAPE}},  // blanks around names, any case
      {"Left Shift,Keypad 5,F9", {}, {SDLK_LSHIFT, SDLK_KP_5, SDLK_F9}},
      {"Space,Foo,,Return", {"Foo"}, {SDLK_SPACE, SDLK_RETURN}},
  };
  for (const Case& c : cases) {
    ResetKeyBindings();
    EXPECT_EQ(BindGameInput(kQuit, c.value), c.unknown) << c.value;
    for (SDL_Keycode key : c.bound) {
      const std::vector<int> codes = Codes(SDL_SCANCODE_UNKNOWN, key);
      EXPECT_TRUE(std::find(codes.begin(), codes.end(), KEY_ESCAPE) != codes.end())
          << c.value << ": " << SDL_GetKeyName(key);
    }
  }
}

TEST_F(KeyBindingsTest, AnInputWithOnlyUnknownNamesKeepsItsDefault) {
  EXPECT_EQ(BindGameInput(kQuit, "Nonsense,Qq"), (std::vector<std::string>{"Nonsense", "Qq"}));
  EXPECT_EQ(Codes(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), std::vector<int>{KEY_ESCAPE});
  EXPECT_EQ(BindGameInput(kQuit, ""), std::vector<std::string>{});
  EXPECT_EQ(Codes(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), std::vector<int>{KEY_ESCAPE});
}

TEST_F(KeyBindingsTest, BoundKeysGiveTheOriginalCodes) {
  BindGameInput(kQuit, "Q");
  BindGameInput(kPos1, "A,Z");
  BindGameInput(kLeft, "J");
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {SDL_SCANCODE_Q, SDLK_q, {KEY_ESCAPE, 0x10}},      // Q gives Esc (and its own code)
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, {}},            // Esc no longer quits
      {SDL_SCANCODE_A, SDLK_a, {0x1E, KEY_Z}},           // one of two keys for Position1
      {SDL_SCANCODE_Z, SDLK_z, {KEY_Z}},                 // the other, which is also the default
      {SDL_SCANCODE_J, SDLK_j, {0x24, KEY_LEFT}},        //
      {SDL_SCANCODE_LEFT, SDLK_LEFT, {}},                // the rebound arrow gives nothing
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, {KEY_RIGHT}},     // inputs not rebound keep their keys
      {SDL_SCANCODE_RETURN, SDLK_RETURN, {KEY_RETURN}},  //
      {SDL_SCANCODE_F12, SDLK_F12, {KEY_F12}},           //
      // A layout that puts the letter Q where A is: the name follows the letter.
      {SDL_SCANCODE_A, SDLK_q, {0x1E, KEY_ESCAPE}},
  };
  for (const Case& c : cases) {
    std::vector<int> expected = c.codes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Codes(c.scancode, c.keycode), expected) << SDL_GetScancodeName(c.scancode);
  }
}

TEST_F(KeyBindingsTest, ACodeStaysHeldWhileAnyOfItsKeysIs) {
  BindGameInput(kQuit, "Q,Escape");
  HandleKeyEvent(SDL_SCANCODE_Q, SDLK_q, true);
  HandleKeyEvent(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
  HandleKeyEvent(SDL_SCANCODE_Q, SDLK_q, true);  // a repeat
  StartKeyFrame();
  EXPECT_TRUE(Held(KEY_ESCAPE));
  HandleKeyEvent(SDL_SCANCODE_Q, SDLK_q, false);
  StartKeyFrame();
  EXPECT_TRUE(Held(KEY_ESCAPE));
  EXPECT_FALSE(Held(0x10));
  HandleKeyEvent(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  StartKeyFrame();
  EXPECT_FALSE(Held(KEY_ESCAPE));
}

TEST_F(KeyBindingsTest, AReleaseGivesUpWhatThePressGaveEvenIfTheLayoutChanged) {
  BindGameInput(kQuit, "Q");
  HandleKeyEvent(SDL_SCANCODE_A, SDLK_q, true);
  StartKeyFrame();
  EXPECT_TRUE(Held(KEY_ESCAPE));
  HandleKeyEvent(SDL_SCANCODE_A, SDLK_a, false);  // the layout switched while the key was down
  StartKeyFrame();
  EXPECT_FALSE(Held(KEY_ESCAPE));
  EXPECT_FALSE(Held(0x1E));
  // A release never seen going down changes nothing.
  HandleKeyEvent(SDL_SCANCODE_Z, SDLK_z, false);
  HandleKeyEvent(SDL_SCANCODE_Z, SDLK_z, true);
  StartKeyFrame();
  EXPECT_TRUE(Held(KEY_Z));
}

}  // namespace
