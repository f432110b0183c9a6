// The platform's lifetime: PlatformInit, PlatformEnd and the window message pump.
#include <SDL.h>

#include <chrono>
#include <ctime>

#include "platform/audio_device.h"
#include "platform/backbuffer.h"
#include "platform/clock_start.h"
#include "platform/file.h"
#include "platform/frame_buffers.h"
#include "platform/keyboard_map.h"
#include "platform/keyboard_state.h"
#include "platform/pad_devices.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/screen_settings.h"
#include "platform/scripted.h"
#include "platform/scripted_state.h"
#include "platform/window.h"

namespace {

// Starts and stops the platform and feeds SDL's events to the window, keyboard and pad code.
// PlatformInit opens everything, PumpMessages then runs the events and reports a closed window as
// -1, and PlatformEnd undoes the start. The flags here carry window state from the event handlers
// to the pump. In scripted mode no SDL window or event is used, and the script supplies the seed,
// the init result and the input.
bool g_started = false;
bool g_sdlStarted = false;
bool g_closed = false;
bool g_minimized = false;
// Kept apart from g_minimized because a restored window may still lack focus; the game goes on
// only when both are false.
bool g_unfocused = false;

uint32_t ClockSeed() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(now) ^ static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32) ^
         static_cast<uint32_t>(std::time(nullptr));
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      g_closed = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      g_minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      g_minimized = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g_unfocused = true;
      ReleaseAllKeys();  // releases while unfocused are never seen
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_unfocused = false;
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      g_closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      // F11 never reaches the key table, and repeats are skipped so that holding it toggles once.
      if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
        if (!event.key.repeat) ToggleWindowFullscreen();
        break;
      }
      SetKeyHeld(DirectInputScanCode(event.key.keysym.scancode), true);
      break;
    case SDL_KEYUP:
      SetKeyHeld(DirectInputScanCode(event.key.keysym.scancode), false);
      break;
    case SDL_JOYDEVICEADDED:
      PadAdded(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      PadRemoved(event.jdevice.which);
      break;
    default:
      break;
  }
}

// Also cleans up after a failed window open. Pads, audio and window close while SDL is still
// running, as SDL_Quit must come last.
void EndSdl() {
  ClosePads();
  CloseAudio();
  CloseWindow();
  if (g_sdlStarted) SDL_Quit();
  g_sdlStarted = false;
}

}  // namespace

bool PlatformStarted() {
  return g_started;
}

bool WindowClosed() {
  return g_closed;
}

void MarkWindowClosed() {
  g_closed = true;
}

void ClearWindowClosed() {
  g_closed = false;
}

int PlatformInit() {
  ScriptLogLine("PlatformInit");
  // A second call while started changes nothing and reports success.
  if (g_started) return 0;
  if (IsScriptedMode()) {
    SeedRandom(ScriptConfig().seed);
    const int result = ScriptConfig().initResult;
    g_started = result == 0;
    return result;
  }
  g_closed = false;
  g_minimized = false;
  g_unfocused = false;
  RestartClock();
  SeedRandom(ClockSeed());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
  g_sdlStarted = true;
  const ScreenSettings& settings = CurrentScreenSettings();
  if (!OpenWindow(settings.title, !settings.windowed, settings.iconId)) {
    EndSdl();
    return -1;
  }
  // The result is not checked: a game without joypads still starts, and OpenPads returns at once
  // if the joystick subsystem is not up.
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  OpenPads();
  OpenAudio();
  ReleaseAllKeys();
  ClearBackBuffer();
  ResetFramePacing();
  g_started = true;
  return 0;
}

int PlatformEnd() {
  ScriptLogLine("PlatformEnd");
  CloseAllFiles();
  if (IsScriptedMode()) {
    CloseAudio();
    g_started = false;
    return 0;
  }
  EndSdl();
  ReleaseAllKeys();
  g_started = false;
  return 0;
}

int PumpMessages() {
  if (IsScriptedMode()) {
    ScriptCurrentInput();  // the script may close the window in this frame
    return g_closed ? -1 : 0;
  }
  // Before a start there are no events to poll, but an already closed window is still reported.
  if (!g_started) return g_closed ? -1 : 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // While the window is minimised or in the background, the game stands still.
  while (!g_closed && (g_minimized || g_unfocused)) {
    // Waiting blocks instead of spinning. The events handled here are also what ends the pause, by
    // restoring focus or closing the window.
    if (SDL_WaitEvent(&event)) HandleEvent(event);
  }
  if (g_closed) return -1;
  return 0;
}
