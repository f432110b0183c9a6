// The platform's lifetime: PlatformInit, PlatformEnd and the window message pump. Only this
// file sets the run flags; the other platform files read them.
#include "platform/lifecycle.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "drawing/backbuffer.h"
#include "platform/input/keyboard.h"
#include "platform/input/pads.h"
#include "platform/input/platform_keys.h"
#include "platform/input/touch_events.h"
#include "platform/key_bindings.h"
#include "platform/random.h"
#include "platform/resource_file.h"
#include "platform/run/run_flags.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/window.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/sound_gesture.h"
#include "platform/system/memory_release.h"
#include "platform/system/stop_signal.h"

namespace {

// How long the pump waits for a message while the window is inactive before it looks again.
constexpr int kInactiveWaitMs = 100;

bool g_sdlStarted = false;
bool g_minimized = false;
bool g_unfocused = false;

uint32_t ClockSeed() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(now) ^ static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32) ^
         static_cast<uint32_t>(std::time(nullptr));
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      MarkWindowClosed();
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
      ReleaseBoundKeys();
      ReleaseTouches();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_unfocused = false;
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      NoteWindowGeometry();
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      MarkWindowClosed();
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      if (down) OpenDeferredAudio();
      const SDL_Keysym& key = event.key.keysym;
      if (HandleComfortKey(key.scancode, down, event.key.repeat != 0)) break;
      HandleKeyEvent(key.scancode, key.sym, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERUP:
      OpenDeferredAudio();
      HandleTouchEvent(event);
      break;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
      HandleTouchEvent(event);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      PadControllerButtonPressed(event.cbutton.which, event.cbutton.button);
      break;
    case SDL_JOYBUTTONDOWN:
      PadJoystickButtonPressed(event.jbutton.which, event.jbutton.button);
      break;
    case SDL_JOYDEVICEADDED:
      PadAdded(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      PadRemoved(event.jdevice.which);
      break;
    default:
      HandleTouchEvent(event);  // the page's buttons
      break;
  }
}

// True when the player named SDL's video driver.
bool DriverAsked() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && asked[0] != '\0';
}

// The offscreen and dummy drivers show nothing: SDL falls back on them when no display answers,
// so they are used only when the player names a driver (or the game is scripted).
bool NoDisplayFallback() {
  if (DriverAsked()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr &&
         (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

// One line on standard error that says why the game cannot show itself.
void ReportNoDisplay() {
  const char* display = SDL_getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    std::fputs(
        "kessaria: no display to show the game on (DISPLAY is not set); start it in a "
        "desktop session\n",
        stderr);
  } else {
    std::fprintf(stderr,
                 "kessaria: no display to show the game on (the display %s does not answer); "
                 "start it in a desktop session\n",
                 display);
  }
}

void EndSdl() {
  ClosePads();
  CloseAudio();
  CloseWindow();
  if (g_sdlStarted) SDL_Quit();
  g_sdlStarted = false;
  ReleaseStopRequests();
}

}  // namespace

int PlatformInit() {
  if (ScriptLogging()) ScriptLogLine("PlatformInit");
  if (PlatformStarted()) return 0;
  if (IsScriptedMode()) {
    SeedRandom(ScriptConfig().seed);
    const int result = ScriptConfig().initResult;
    SetPlatformStarted(result == 0);
    return result;
  }
  ClearWindowClosed();
  // Ours before SDL starts: SDL then leaves SIGTERM alone, and a stop during loading is seen
  // at the next pump without waiting for SDL's event queue.
  CatchStopRequests();
  ReleaseLargeBlocksToSystem();
  g_minimized = false;
  g_unfocused = false;
  RestartClock();
  SeedRandom(ClockSeed());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (DriverAsked()) {
      std::fprintf(stderr, "kessaria: the game's window cannot be opened: %s\n", SDL_GetError());
    } else {
      ReportNoDisplay();
    }
    return -1;
  }
  g_sdlStarted = true;
  if (NoDisplayFallback()) {
    ReportNoDisplay();
    EndSdl();
    return -1;
  }
  if (!OpenWindow()) {
    std::fprintf(stderr, "kessaria: the game's window cannot be opened: %s\n", SDL_GetError());
    EndSdl();
    return -1;
  }
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  LoadPadMappings();
  OpenPads();
  if (SoundWaitsForGesture()) {
    DeferAudio();
  } else {
    OpenAudio();
  }
  ReleaseAllKeys();
  ReleaseBoundKeys();
  ReleaseTouches();
  ClearBackBuffer();
  SetPlatformStarted(true);
  return 0;
}

int PlatformEnd() {
  if (ScriptLogging()) ScriptLogLine("PlatformEnd");
  CloseAllFiles();
  FinishScreenshots();
  ReportScreenshots();  // a picture that could not be saved is still told, on standard error
  if (IsScriptedMode()) {
    CloseAudio();
    SetPlatformStarted(false);
    return 0;
  }
  EndSdl();
  ReleaseAllKeys();
  ReleaseBoundKeys();
  ReleaseTouches();
  SetPlatformStarted(false);
  return 0;
}

int PumpMessages() {
  if (IsScriptedMode()) {
    ScriptCurrentInput();  // the script may close the window in this frame
    return WindowClosed() ? -1 : 0;
  }
  if (!PlatformStarted()) return WindowClosed() ? -1 : 0;
  StartKeyFrame();
  StartPadFrame();
  StartTouchFrame();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  StartArrivedMusic();
  ReportScreenshots();
  // While the window is minimised or in the background, the game stands still. The wait looks
  // again now and then: some window systems report a focus change only on a later pump.
  while (!WindowClosed() && (g_minimized || g_unfocused)) {
    if (SDL_WaitEventTimeout(&event, kInactiveWaitMs)) HandleEvent(event);
  }
  return WindowClosed() ? -1 : 0;
}
