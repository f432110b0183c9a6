// Key bindings: each input's keycodes, and the held keys that give the game its codes.
#include "platform/key_bindings.h"

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/input/keyboard.h"
#include "platform/input_devices.h"

namespace {

// The original key of each input, as a DirectInput code.
constexpr int kOriginalCodes[kGameInputCount] = {KEY_LEFT, KEY_RIGHT, KEY_UP,    KEY_DOWN,
                                                 KEY_Z,    KEY_X,     KEY_C,     KEY_RETURN,
                                                 KEY_P,    KEY_F12,   KEY_ESCAPE};

// Keycodes bound to each input; empty: the default key.
std::array<std::vector<SDL_Keycode>, kGameInputCount> g_bound;
// The keycode of each held key by scancode, as it was when the key went down; 0 when not held.
std::array<SDL_Keycode, SDL_NUM_SCANCODES> g_heldKeys{};

std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// The keys the window keeps for itself: a binding to one of them would never reach the game.
bool WindowKeepsKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_F5:
    case SDLK_F6:
    case SDLK_F7:
    case SDLK_F8:
    case SDLK_F10:
    case SDLK_F11:
    case SDLK_PRINTSCREEN:
      return true;
    default:
      return false;
  }
}

bool Contains(const int (&codes)[kMaxBoundCodes], int count, int code) {
  for (int i = 0; i < count; ++i) {
    if (codes[i] == code) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> BindGameInput(int input, const std::string& value,
                                       std::vector<std::string>* refused) {
  std::vector<std::string> unknown;
  if (input < 0 || input >= kGameInputCount) return unknown;
  std::vector<SDL_Keycode> keys;
  size_t begin = 0;
  while (begin <= value.size()) {
    size_t comma = value.find(',', begin);
    if (comma == std::string::npos) comma = value.size();
    const std::string name = Trim(value.substr(begin, comma - begin));
    begin = comma + 1;
    if (name.empty()) continue;
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) {
      unknown.push_back(name);
    } else if (WindowKeepsKey(key)) {
      if (refused) refused->push_back(name);
    } else {
      keys.push_back(key);
    }
  }
  g_bound[static_cast<size_t>(input)] = std::move(keys);
  return unknown;
}

void ResetKeyBindings() {
  for (auto& keys : g_bound) keys.clear();
  ReleaseBoundKeys();
}

int BoundKeyCodes(int sdlScancode, int sdlKeycode, int (&out)[kMaxBoundCodes]) {
  int count = 0;
  const int own = DirectInputScanCode(sdlScancode);
  bool ownRebound = false;
  for (int i = 0; i < kGameInputCount; ++i) {
    const auto& keys = g_bound[static_cast<size_t>(i)];
    if (keys.empty()) continue;
    if (kOriginalCodes[i] == own) ownRebound = true;
    for (SDL_Keycode key : keys) {
      if (key == sdlKeycode && !Contains(out, count, kOriginalCodes[i])) {
        out[count++] = kOriginalCodes[i];
        break;
      }
    }
  }
  if (own != 0 && !ownRebound && !Contains(out, count, own)) out[count++] = own;
  return count;
}

void HandleKeyEvent(int sdlScancode, int sdlKeycode, bool down) {
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return;
  SDL_Keycode& held = g_heldKeys[static_cast<size_t>(sdlScancode)];
  if (down == (held != 0)) return;  // a repeat, or a release of a key never seen going down
  // A release gives up the codes the key gave when it went down.
  int codes[kMaxBoundCodes];
  const int count = BoundKeyCodes(sdlScancode, down ? sdlKeycode : held, codes);
  held = down ? (sdlKeycode != 0 ? sdlKeycode : SDLK_UNKNOWN + 1) : 0;
  for (int i = 0; i < count; ++i) {
    bool stillHeld = down;
    for (size_t other = 0; !stillHeld && other < g_heldKeys.size(); ++other) {
      if (g_heldKeys[other] == 0) continue;
      int otherCodes[kMaxBoundCodes];
      const int n = BoundKeyCodes(static_cast<int>(other), g_heldKeys[other], otherCodes);
      stillHeld = Contains(otherCodes, n, codes[i]);
    }
    SetKeyHeld(codes[i], stillHeld);
  }
}

void ReleaseBoundKeys() {
  g_heldKeys.fill(0);
}
