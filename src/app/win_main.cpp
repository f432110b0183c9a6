// The program's entry point: configures and starts the platform, reads config.ini, runs the
// scene loop, then shuts down and writes config.ini back.
#include "app/win_main.h"

#include "app/app_main.h"
#include "app/config.h"
#include "platform/draw.h"
#include "platform/file.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace {

constexpr int kIconId = 102;

// After start-up the screen must be 640x480; otherwise 16-bit colour is tried, then the 32-bit
// mode once more in a window. false when neither can be set.
bool EnsureScreenMode() {
  int width = 0;
  int height = 0;
  int bits = 0;
  GetScreenMode(&width, &height, &bits);
  if (width == kScreenWidth && height == kScreenHeight) return true;
  if (SetScreenMode(kScreenWidth, kScreenHeight, 16, 60) == 0) return true;
  ChangeWindowMode(1);
  SetDrawTarget(kDrawTargetBack);
  return SetScreenMode(kScreenWidth, kScreenHeight, 32, 60) == 0;
}

}  // namespace

int WinMain(void* /*instance*/, void* /*previousInstance*/, char* /*commandLine*/,
            int /*showState*/) {
  SetLogOutput(0);
  SetWindowTitle("Now loading...");
  ChangeWindowMode(1);
  SetScreenMode(kScreenWidth, kScreenHeight, 32, 60);  // only recorded before PlatformInit
  UseArchives(1);
  SetWindowIcon(kIconId);
  if (PlatformInit() == -1) {
    PlatformEnd();
    return -1;
  }
  if (!EnsureScreenMode()) {
    PlatformEnd();
    return -1;
  }
  UseArchives(1);
  SetArchiveExtension("rsf");
  LoadMusicVolume();
  LoadWavVolume();
  SetWindowTitle("Now loading...:AppMain()");

  AppMain();

  FreeAllImages(0);
  SaveMusicVolume();
  SaveWavVolume();
  PlatformEnd();
  return 0;
}
