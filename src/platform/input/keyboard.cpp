// The keyboard as DirectInput scan codes: the held keys with those touches hold, or the script's
// in scripted mode.
#include "platform/input/keyboard.h"

#include <array>
#include <cstdint>

#include "platform/input/touch_keys.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"

namespace {

std::array<uint8_t, 256> g_held{};     // held now
std::array<uint8_t, 256> g_pressed{};  // pressed since the frame's events began
std::array<uint8_t, 256> g_down{};     // what the game reads: held or pressed

const std::array<uint8_t, 256>& CurrentKeys() {
  return IsScriptedMode() ? ScriptCurrentInput().keys : g_down;
}

}  // namespace

void SetKeyHeld(int code, bool held) {
  if (code <= 0 || code >= 256) return;
  const size_t i = static_cast<size_t>(code);
  g_held[i] = held ? 1 : 0;
  if (held) g_pressed[i] = 1;
  g_down[i] = g_held[i] | g_pressed[i];
}

void StartKeyFrame() {
  g_pressed.fill(0);
  g_down = g_held;
}

void ReleaseAllKeys() {
  g_held.fill(0);
  g_pressed.fill(0);
  g_down.fill(0);
}

int ReadKeyboard(unsigned char* keys) {
  if (!keys) return -1;
  const auto& current = CurrentKeys();
  const bool touches = !IsScriptedMode();  // a script gives every key itself
  for (size_t i = 0; i < current.size(); ++i) {
    keys[i] = current[i] || (touches && TouchKeyDown(static_cast<int>(i))) ? 1 : 0;
  }
  return 0;
}

int IsKeyDown(int code) {
  if (code < 0 || code >= 256) return 0;
  if (!IsScriptedMode() && TouchKeyDown(code)) return 1;
  return CurrentKeys()[static_cast<size_t>(code)] ? 1 : 0;
}
