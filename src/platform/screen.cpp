// Screen mode, window settings and frame presentation.
#include "platform/screen.h"

#include <SDL.h>

#include <string>

#include "platform/backbuffer.h"
#include "platform/draw.h"
#include "platform/frame_buffers.h"
#include "platform/frame_pacer.h"
#include "platform/pacer_clock.h"
#include "platform/platform_state.h"
#include "platform/screen_settings.h"
#include "platform/scripted.h"
#include "platform/scripted_state.h"
#include "platform/window.h"

namespace {

// Keeps the window and mode settings and takes each finished frame from the back buffer to the
// window. A setting is stored first and reaches the window only when the platform is started and
// not scripted, so calls made earlier are kept in the shared settings object. Scripted mode logs
// the calls, answers mode queries from its configuration and ends frames without pacing or a
// window.
FramePacer& Pacer() {
  static FramePacer pacer(SystemPacerClock());
  return pacer;
}

}  // namespace

ScreenSettings& CurrentScreenSettings() {
  static ScreenSettings settings;
  return settings;
}

void ResetFramePacing() {
  Pacer().Reset();
}

int ChangeWindowMode(int windowed) {
  ScriptLogLine("ChangeWindowMode " + std::to_string(windowed));
  CurrentScreenSettings().windowed = windowed != 0;
  if (PlatformStarted() && !IsScriptedMode()) SetWindowFullscreen(windowed == 0);
  return 0;
}

int SetWindowTitle(const char* title) {
  const std::string text = title ? title : "";
  ScriptLogLine("SetWindowTitle " + text);
  CurrentScreenSettings().title = text;
  if (PlatformStarted() && !IsScriptedMode()) SetOpenWindowTitle(text);
  return 0;
}

int SetWindowIcon(int id) {
  ScriptLogLine("SetWindowIcon " + std::to_string(id));
  CurrentScreenSettings().iconId = id;
  if (PlatformStarted() && !IsScriptedMode()) SetOpenWindowIcon(id);
  return 0;
}

int SetLogOutput(int enable) {
  ScriptLogLine("SetLogOutput " + std::to_string(enable));
  return 0;  // no log file is ever written
}

int SetScreenMode(int width, int height, int bits, int hz) {
  ScriptLogLine("SetScreenMode " + std::to_string(width) + " " + std::to_string(height) + " " +
                std::to_string(bits) + " " + std::to_string(hz));
  ScreenSettings& settings = CurrentScreenSettings();
  // Before the start only the bit depth is kept; size and rate are neither checked nor stored.
  if (!PlatformStarted()) {
    settings.bits = bits;
    return 0;
  }
  int result = -1;
  if (width == kScreenWidth && height == kScreenHeight && (bits == 16 || bits == 32)) {
    result = 0;
    // The scripted result applies only to a mode that passed the check above; other modes give -1
    // here too.
    if (IsScriptedMode()) {
      result = bits == 16 ? ScriptConfig().setMode16Result : ScriptConfig().setMode32Result;
    }
  }
  // A refused mode leaves the stored depth and the loaded images as they were.
  if (result != 0) return result;
  settings.bits = bits;
  if (IsScriptedMode()) ScriptSetScreenMode(kScreenWidth, kScreenHeight, bits);
  ScriptMuteLog(true);  // the images go with the old mode; not a call of the game's
  FreeAllImages(0);
  ScriptMuteLog(false);
  return 0;
}

int GetScreenMode(int* width, int* height, int* bits) {
  ScriptLogLine("GetScreenMode");
  int w = kScreenWidth, h = kScreenHeight, b = CurrentScreenSettings().bits;
  // Scripted mode reports its configured screen only once started; until then the fixed size and
  // the requested depth are given.
  if (IsScriptedMode() && PlatformStarted()) {
    w = ScriptConfig().screenWidth;
    h = ScriptConfig().screenHeight;
    b = ScriptConfig().screenBits;
  }
  if (width) *width = w;
  if (height) *height = h;
  if (bits) *bits = b;
  return 0;
}

int SetDrawTarget(int target) {
  ScriptLogLine("SetDrawTarget " + std::to_string(target));
  return target == kDrawTargetBack ? 0 : -1;
}

int ClearScreen() {
  if (ScriptRecordsDrawCalls()) ScriptRecordDrawCall(DrawCall{"ClearScreen", "", {}, 0, 0});
  ClearBackBuffer();
  return 0;
}

int FlipScreen() {
  if (ScriptRecordsDrawCalls()) ScriptRecordDrawCall(DrawCall{"FlipScreen", "", {}, 0, 0});
  // Copied before the branches below, so the presented buffer holds this frame even when no window
  // shows it.
  CopyBackBufferToPresented();
  if (IsScriptedMode()) {
    ScriptEndFrame();
    return 0;
  }
  if (!PlatformStarted()) return -1;
  // The wait comes before presenting, so the picture appears at the paced moment rather than as
  // soon as it is drawn.
  Pacer().WaitForNextFrame();
  PresentPicture(PresentedBuffer());
  return 0;
}
