// The keyboard as DirectInput scan codes: the held keys, or the script's in scripted mode.
#include <array>
#include <cstdint>

#include "platform/input_devices.h"
#include "platform/keyboard_state.h"
#include "platform/scripted.h"
#include "platform/scripted_state.h"

namespace {

// Holds the live key table and answers reads from it, or from the script's keys in scripted mode.
// SetKeyHeld still writes the live table then, but reads do not see it.
std::array<uint8_t, 256> g_held{};

const std::array<uint8_t, 256>& CurrentKeys() {
  return IsScriptedMode() ? ScriptCurrentInput().keys : g_held;
}

}  // namespace

void SetKeyHeld(int code, bool held) {
  // Code 0 means a key without a scan code, so it is dropped here.
  if (code > 0 && code < 256) g_held[static_cast<size_t>(code)] = held ? 1 : 0;
}

void ReleaseAllKeys() {
  g_held.fill(0);
}

int ReadKeyboard(unsigned char* keys) {
  if (!keys) return -1;
  const auto& current = CurrentKeys();
  for (size_t i = 0; i < current.size(); ++i) keys[i] = current[i] ? 1 : 0;
  return 0;
}

int IsKeyDown(int code) {
  if (code < 0 || code >= 256) return 0;
  return CurrentKeys()[static_cast<size_t>(code)] ? 1 : 0;
}
