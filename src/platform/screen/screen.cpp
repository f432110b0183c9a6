// Screen mode, window settings and frame presentation.
#include "platform/screen.h"

#include <SDL.h>

#include <string>

#include "drawing/backbuffer.h"
#include "platform/draw.h"
#include "platform/run/run_flags.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/window.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"
#include "platform/time/frame_pacer.h"
#include "platform/time/pacer_clock.h"

// Carries out the game's screen calls: window settings go on to the window code, mode requests are
// checked against the one picture size, and each flip turns the back buffer into the presented
// frame. Most calls first write a line to the script log, or a draw record, when that is switched
// on. Screen and back buffer sizes must match because the presented buffer is uploaded as a
// picture of exactly the screen's size.
static_assert(kScreenWidth == kBackBufferWidth && kScreenHeight == kBackBufferHeight);

namespace {

int g_bits = 32;  // colour depth of the current (or requested) mode

FramePacer& Pacer() {
  static FramePacer pacer(SystemPacerClock());
  return pacer;
}

// Paces the frames, starting a new schedule with each platform run.
void WaitForNextFrame() {
  // Keeps the run last paced, so a changed count resets the pacer once and later frames of that
  // run keep their schedule.
  static int pacedRun = -1;
  if (pacedRun != PlatformRunCount()) {
    pacedRun = PlatformRunCount();
    Pacer().Reset();
  }
  Pacer().WaitForNextFrame();
}

}  // namespace

// Only 0 means full screen; any other value gives a window.
int ChangeWindowMode(int windowed) {
  if (ScriptLogging()) ScriptLogLine("ChangeWindowMode " + std::to_string(windowed));
  SetWindowFullscreen(windowed == 0);
  return 0;
}

int SetWindowTitle(const char* title) {
  const std::string text = title ? title : "";
  if (ScriptLogging()) ScriptLogLine("SetWindowTitle " + text);
  SetWindowCaption(text);
  return 0;
}

int SetWindowIcon(int id) {
  if (ScriptLogging()) ScriptLogLine("SetWindowIcon " + std::to_string(id));
  SetWindowIconId(id);
  return 0;
}

int SetLogOutput(int enable) {
  if (ScriptLogging()) ScriptLogLine("SetLogOutput " + std::to_string(enable));
  return 0;  // no log file is ever written
}

// Before the platform starts, any size and depth is accepted and only the depth is kept.
// Afterwards 800x600 at 32 bits returns -1 and leaves the depth and the loaded images as they
// were; hz is only logged.
int SetScreenMode(int width, int height, int bits, int hz) {
  if (ScriptLogging()) {
    ScriptLogLine("SetScreenMode " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(bits) + " " + std::to_string(hz));
  }
  if (!PlatformStarted()) {
    g_bits = bits;
    return 0;
  }
  int result = -1;
  if (width == kScreenWidth && height == kScreenHeight && (bits == 16 || bits == 32)) {
    result = 0;
    // The scripted platform can refuse a mode, so that the game's fallbacks can be run.
    if (IsScriptedMode()) {
      result = bits == 16 ? ScriptConfig().setMode16Result : ScriptConfig().setMode32Result;
    }
  }
  if (result != 0) return result;
  g_bits = bits;
  if (IsScriptedMode()) ScriptSetScreenMode(kScreenWidth, kScreenHeight, bits);
  ScriptMuteLog(true);  // the images go with the old mode; not a call of the game's
  FreeAllImages(0);
  ScriptMuteLog(false);
  return 0;
}

int GetScreenMode(int* width, int* height, int* bits) {
  if (ScriptLogging()) ScriptLogLine("GetScreenMode");
  int w = kScreenWidth, h = kScreenHeight, b = g_bits;
  if (IsScriptedMode() && PlatformStarted()) {
    w = ScriptConfig().screenWidth;
    h = ScriptConfig().screenHeight;
    b = ScriptConfig().screenBits;
  }
  // Each pointer may be null when the caller doesn't want that value.
  if (width) *width = w;
  if (height) *height = h;
  if (bits) *bits = b;
  return 0;
}

int SetDrawTarget(int target) {
  if (ScriptLogging()) ScriptLogLine("SetDrawTarget " + std::to_string(target));
  return target == kDrawTargetBack ? 0 : -1;
}

int ClearScreen() {
  if (ScriptRecordsDrawCalls()) ScriptRecordDrawCall("ClearScreen", std::string(), {});
  ClearBackBuffer();
  return 0;
}

int FlipScreen() {
  if (ScriptRecordsDrawCalls()) ScriptRecordDrawCall("FlipScreen", std::string(), {});
  // The copy comes first, so that a screenshot held back during drawing gets this finished frame.
  CopyBackBufferToPresented();
  TakeWaitingScreenshot();
  // Scripted runs leave here, before any real-time wait or window.
  if (IsScriptedMode()) {
    ScriptEndFrame();
    return 0;
  }
  if (!PlatformStarted()) return -1;
  WaitForNextFrame();
  PresentPicture(PresentedBuffer());
  return 0;
}
