// The program's entry point: configures and starts the platform, reads config.ini, runs the
// scene loop, then shuts down and writes config.ini back.
#include "app/start_up.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/replay_watch.h"
#include "app/scene_loop.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/message_box.h"
#include "platform/resource_file.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "platform/sound.h"
#include "platform/video.h"
#include "replay/replay_load.h"
#include "settings/player_settings.h"
#include "settings/volume_settings.h"

namespace {

constexpr int kIconId = 102;

CommandLine g_options;  // what the command line asked for this run
// The replay to watch instead of playing (--replay), read before the platform starts.
std::vector<uint8_t> g_replayBytes;
Replay g_replay;
bool g_watchReplay = false;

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

// The game's pictures and sounds are read from res/ in the current folder (or an archive in
// its place); started elsewhere, it says where it looked and how to start it.
bool ResourcesFound() {
  if (IsScriptedMode() || FolderFound("res")) return true;
  std::error_code ignored;
  const std::u8string folder = std::filesystem::current_path(ignored).u8string();
  const std::string here(folder.begin(), folder.end());
  const std::string text = "no res folder (the game's pictures and sounds) in " + here +
                           ": start the game from the folder that holds res";
  ReportProblem(text.c_str());
  return false;
}

// The window's settings as they stand into config.ini; those asked for on the command line hold
// for this run only.
void SaveWindowSettings() {
  VideoSettings video;
  if (LastVideoSettings(video)) {
    SaveVideoSettings(video, g_options.scale > 0, g_options.fullscreen >= 0);
  }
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
  VideoSettings video = LoadVideoSettings();
  if (g_options.fullscreen >= 0) video.fullscreen = g_options.fullscreen == 1;
  SetVideoSettings(video, g_options.scale);
  LoadKeyBindings();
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
  if (!ResourcesFound()) {
    PlatformEnd();
    return -1;
  }
  LoadMusicVolume();
  LoadWavVolume();
  SetScalingSwitchedHandler(SaveWindowSettings);
  SetVolumeTargets(&g_wavVolume, &g_musicVolume);
  SetWindowTitle("Now loading...:AppMain()");

  if (g_watchReplay) {
    WatchReplay(g_replay);
  } else {
    AppMain();
  }

  FreeAllImages(0);
  SaveMusicVolume();
  SaveWavVolume();
  SetScalingSwitchedHandler(nullptr);
  SaveWindowSettings();
  PlatformEnd();
  return 0;
}

int RunFromCommandLine(int argc, const char* const* argv) {
  if (const int status = RunWarningBoxProcess(argc, argv); status >= 0) return status;
  CommandLine options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "kessaria: %s\n%s", error.c_str(), CommandLineUsage().c_str());
    return 2;
  }
  if (options.help || options.version) {
    std::fputs((options.help ? CommandLineUsage() : VersionText()).c_str(), stdout);
    return 0;
  }
  g_options = options;
  g_watchReplay = !options.replay.empty();
  if (g_watchReplay) {
    std::string reason;
    if (!LoadReplayFile(options.replay.c_str(), g_replayBytes, g_replay, reason)) {
      std::fprintf(stderr, "kessaria: %s: %s\n", options.replay.c_str(), reason.c_str());
      return 1;
    }
  }
  return WinMain(nullptr, nullptr, nullptr, 0);
}
