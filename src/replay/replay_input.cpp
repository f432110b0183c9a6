// One frame's input as a replay keeps it.
#include "replay/replay_input.h"

#include "platform/input_devices.h"
#include "replay/replay_format.h"
#include "scene/input_state.h"

namespace {

// Translates between the game's input globals and the one-byte form that replays store. The table
// pairs each replay bit with its button mask and serves both directions, while P, F12 and Esc are
// handled by name.
struct BitOfButton {
  uint8_t replay;
  int32_t button;
};
constexpr BitOfButton kButtons[] = {
    {kReplayLeft, BTN_LEFT}, {kReplayRight, BTN_RIGHT}, {kReplayButton1, BTN_1},
    {kReplayButton2, BTN_2}, {kReplayButton3, BTN_3},
};

}  // namespace

uint8_t ReplayInputOf(int32_t buttons, bool p, bool f12, bool esc) {
  uint8_t input = 0;
  for (const BitOfButton& b : kButtons) {
    if (buttons & b.button) input |= b.replay;
  }
  if (p) input |= kReplayKeyP;
  if (f12) input |= kReplayKeyF12;
  if (esc) input |= kReplayKeyEsc;
  return input;
}

uint8_t ReplayInputNow() {
  return ReplayInputOf(g_buttons, g_keys[KEY_P] != 0, g_keys[KEY_F12] != 0,
                       g_keys[KEY_ESCAPE] != 0);
}

void SetReplayInputNow(uint8_t input) {
  int32_t buttons = 0;
  for (const BitOfButton& b : kButtons) {
    if (input & b.replay) buttons |= b.button;
  }
  // Replaces the whole button word, so buttons outside the table are cleared.
  g_buttons = buttons;
  g_keys[KEY_P] = (input & kReplayKeyP) ? 1 : 0;
  g_keys[KEY_F12] = (input & kReplayKeyF12) ? 1 : 0;
  g_keys[KEY_ESCAPE] = (input & kReplayKeyEsc) ? 1 : 0;
}

void SampleReplayInput(uint8_t input) {
  // The old state must be saved before it is overwritten: a P pressed this frame then shows as 0
  // before and 1 now.
  g_prevButtons = g_buttons;
  g_prevKeys[KEY_P] = g_keys[KEY_P];
  g_prevKeys[KEY_F12] = g_keys[KEY_F12];
  g_prevKeys[KEY_ESCAPE] = g_keys[KEY_ESCAPE];
  SetReplayInputNow(input);
}
