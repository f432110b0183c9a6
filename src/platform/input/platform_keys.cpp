// The platform's own keys: volume, scaling, full screen and screenshots, with the overlay
// message that confirms each.
#include "platform/input/platform_keys.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/input_devices.h"
#include "platform/screen/overlay.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/window.h"
#include "platform/sound/volume_control.h"

namespace {

// Key events enter through HandleComfortKey, whose result tells the caller whether to keep the key
// from the game. Volume and scaling changes answer with an overlay text at once. A screenshot is
// only requested there; its outcome is shown later, when ReportScreenshots collects the finished
// results. KeepOnlyFullscreenKey sets the flag that mutes every action but F11.
bool g_onlyFullscreen = false;

void ShowVolume(const char* what, int volume) {
  if (volume >= 0) ShowOverlay(std::string(what) + " " + std::to_string(volume));
}

}  // namespace

bool HandleComfortKey(int sdlScancode, bool down, bool repeat) {
  switch (sdlScancode) {
    case SDL_SCANCODE_F5:
    case SDL_SCANCODE_F6:
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_F8:
    case SDL_SCANCODE_F10:
    case SDL_SCANCODE_F11:
    case SDL_SCANCODE_PRINTSCREEN:
      break;
    default:
      return false;
  }
  // Releases and repeats are claimed too, so the game gets no release without its press, and
  // holding F5 lowers the volume by a single step.
  if (!down || repeat) return true;
  if (g_onlyFullscreen && sdlScancode != SDL_SCANCODE_F11) return true;
  switch (sdlScancode) {
    case SDL_SCANCODE_F5:
      ShowVolume("SOUND", ChangeWavVolume(-kVolumeStep));
      break;
    case SDL_SCANCODE_F6:
      ShowVolume("SOUND", ChangeWavVolume(kVolumeStep));
      break;
    case SDL_SCANCODE_F7:
      ShowVolume("MUSIC", ChangeMusicVolume(-kVolumeStep));
      break;
    case SDL_SCANCODE_F8:
      ShowVolume("MUSIC", ChangeMusicVolume(kVolumeStep));
      break;
    case SDL_SCANCODE_F10:
      SwitchScalingMode();
      break;
    case SDL_SCANCODE_F11:
      ToggleWindowFullscreen();
      break;
    // Only PrintScreen gets here, since the first switch has turned away every other key.
    default:
      RequestScreenshot();
      break;
  }
  return true;
}

void SwitchScalingMode() {
  ShowOverlay(ToggleScalingMode() == ScalingMode::kSharp ? "SCALING SHARP" : "SCALING FIT");
}

void KeepOnlyFullscreenKey(bool only) {
  g_onlyFullscreen = only;
}

void ReportScreenshots() {
  const ScreenshotResults results = TakeScreenshotResults();
  // A failure hides successes of the same call: with one failed and two saved, only the failure is
  // shown.
  if (results.failed > 0) {
    std::fprintf(stderr, "kessaria: screenshot not saved: %s\n", results.error.c_str());
    ShowOverlay("SCREENSHOT FAILED");
  } else if (results.saved > 0) {
    ShowOverlay("SCREENSHOT SAVED");
  }
}
