// Joypads 1 to 4: SDL game controllers, or raw joysticks without a controller mapping.
#include "platform/input/pads.h"

#include <SDL.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "files/file_limits.h"
#include "platform/input_devices.h"
#include "platform/resource_file.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"

namespace {

// Keeps up to four joypads in fixed slots and turns each one's live state into a pad bit set.
// PadAdded and PadRemoved fill and empty the slots as devices come and go, OpenPads runs the same
// path for devices already connected, and ReadPad builds the bits on demand. Button events add to
// a slot's pressed bits, so StartPadFrame has to run before a frame's events are handled, or their
// taps would be wiped. LoadPadMappings belongs before OpenPads, because the mappings decide
// whether a device opens as a controller or as a raw joystick.
constexpr int kMaxPads = 4;
// A stick counts as a direction past a quarter of its travel.
constexpr int kStickThreshold = SDL_JOYSTICK_AXIS_MAX / 4;
// Button bits go up to 0x10 << 27; more do not fit in the int.
constexpr int kMaxButtons = 28;

// A slot is free exactly when joystick is null. With a controller set, joystick is borrowed from
// it and must not be closed separately.
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;  // the controller's joystick, or a raw one
  SDL_JoystickID id = -1;
  int pressed = 0;  // bits of buttons pressed since the frame's events began
};

std::array<Pad, kMaxPads> g_pads;

// The position in this list is the button number: A gives 0x10, B 0x20, X 0x40, and so on to the
// guide button at 0x4000. Reordering it changes which bit each button gives.
constexpr SDL_GameControllerButton kControllerButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
};

// The threshold is 32767 / 4 = 8191 and the tests are strict, so 8191 reads as centred and 8192 as
// a direction. A diagonal sets two bits; SDL's y axis grows downwards.
int StickBits(int x, int y) {
  int bits = 0;
  if (y > kStickThreshold) bits |= kPadDown;
  if (x < -kStickThreshold) bits |= kPadLeft;
  if (x > kStickThreshold) bits |= kPadRight;
  if (y < -kStickThreshold) bits |= kPadUp;
  return bits;
}

int ControllerBits(SDL_GameController* c) {
  int bits = StickBits(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                       SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= kPadDown;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= kPadLeft;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) bits |= kPadRight;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= kPadUp;
  int i = 0;
  for (SDL_GameControllerButton b : kControllerButtons) {
    if (SDL_GameControllerGetButton(c, b)) bits |= kPadButton0 << i;
    ++i;
  }
  return bits;
}

// A device without axes or hats reads as centred there. SDL's diagonal hat values combine two
// direction bits, so each direction is tested by itself.
int JoystickBits(SDL_Joystick* j) {
  const int x = SDL_JoystickNumAxes(j) > 0 ? SDL_JoystickGetAxis(j, 0) : 0;
  const int y = SDL_JoystickNumAxes(j) > 1 ? SDL_JoystickGetAxis(j, 1) : 0;
  int bits = StickBits(x, y);
  if (SDL_JoystickNumHats(j) > 0) {
    const Uint8 hat = SDL_JoystickGetHat(j, 0);
    if (hat & SDL_HAT_DOWN) bits |= kPadDown;
    if (hat & SDL_HAT_LEFT) bits |= kPadLeft;
    if (hat & SDL_HAT_RIGHT) bits |= kPadRight;
    if (hat & SDL_HAT_UP) bits |= kPadUp;
  }
  const int buttons = SDL_JoystickNumButtons(j);
  for (int i = 0; i < buttons && i < kMaxButtons; ++i) {
    if (SDL_JoystickGetButton(j, i)) bits |= kPadButton0 << i;
  }
  return bits;
}

// The joystick test keeps empty slots from matching, whatever id is asked for.
Pad* FindPad(int instanceId) {
  for (Pad& pad : g_pads) {
    if (pad.joystick && pad.id == instanceId) return &pad;
  }
  return nullptr;
}

// The pad bit of a game controller button, or 0.
int ControllerButtonBit(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return kPadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return kPadUp;
    default:
      break;
  }
  // Must number the buttons as ControllerBits does, so that a tap and a held button give the same
  // bit.
  int i = 0;
  for (SDL_GameControllerButton b : kControllerButtons) {
    if (b == button) return kPadButton0 << i;
    ++i;
  }
  return 0;
}

// Closing a controller also closes its joystick, hence one close or the other. The reset then
// frees the slot.
void ClosePad(Pad& pad) {
  if (pad.controller) {
    SDL_GameControllerClose(pad.controller);
  } else if (pad.joystick) {
    SDL_JoystickClose(pad.joystick);
  }
  pad = Pad{};
}

}  // namespace

void LoadPadMappings() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  // The player's own file comes last, so its mappings win.
  for (const char* path : {"res/gamecontrollerdb.txt", "gamecontrollerdb.txt"}) {
    std::vector<uint8_t> bytes;
    if (!FileReadAll(path, bytes, kMaxPadMappingsSize) || bytes.empty() || bytes.size() > INT_MAX)
      continue;
    // SDL reads straight from bytes without copying, so the vector has to outlive the load; the 1
    // makes SDL close rw itself.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw) SDL_GameControllerAddMappingsFromRW(rw, 1);
  }
}

void OpenPads() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) PadAdded(i);
}

void ClosePads() {
  for (Pad& pad : g_pads) ClosePad(pad);
}

void PadAdded(int deviceIndex) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  // A device index shifts as devices come and go, so the slot is matched by instance id, which
  // stays the same while the device is connected.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0) return;
  Pad* free = nullptr;
  for (Pad& pad : g_pads) {
    if (pad.joystick && pad.id == id) return;  // already open
    // The search goes on after a free slot is found, since the device may already be open in a
    // later one. Remaining pads keep their numbers: if pad 1 of two is unplugged, pad 2 stays 2
    // and the next device becomes pad 1.
    if (!pad.joystick && !free) free = &pad;
  }
  if (!free) return;
  Pad pad;
  if (SDL_IsGameController(deviceIndex)) {
    pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (pad.controller) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
    // Without its joystick the controller is given up, and the device gets a second chance as a
    // raw joystick below.
    if (pad.controller && !pad.joystick) {
      SDL_GameControllerClose(pad.controller);
      pad.controller = nullptr;
    }
  }
  if (!pad.joystick) pad.joystick = SDL_JoystickOpen(deviceIndex);
  if (!pad.joystick) return;
  pad.id = SDL_JoystickInstanceID(pad.joystick);
  *free = pad;
}

void PadRemoved(int instanceId) {
  for (Pad& pad : g_pads) {
    if (pad.joystick && pad.id == instanceId) ClosePad(pad);
  }
}

void PadControllerButtonPressed(int instanceId, int button) {
  Pad* pad = FindPad(instanceId);
  if (pad && pad->controller) pad->pressed |= ControllerButtonBit(button);
}

void PadJoystickButtonPressed(int instanceId, int button) {
  Pad* pad = FindPad(instanceId);
  // A controller's buttons come as controller events; its raw joystick events are not used.
  if (pad && !pad->controller && button >= 0 && button < kMaxButtons) {
    pad->pressed |= kPadButton0 << button;
  }
}

void StartPadFrame() {
  for (Pad& pad : g_pads) pad.pressed = 0;
}

// Pads count from 1, slots from 0. Adding the pressed bits to the live state lets a button that
// went down and up within one frame still read as held.
int ReadPad(int n) {
  if (n < 1 || n > kMaxPads) return 0;
  if (IsScriptedMode()) return ScriptCurrentInput().pads[static_cast<size_t>(n - 1)];
  const Pad& pad = g_pads[static_cast<size_t>(n - 1)];
  if (pad.controller) return ControllerBits(pad.controller) | pad.pressed;
  if (pad.joystick) return JoystickBits(pad.joystick) | pad.pressed;
  return 0;
}
