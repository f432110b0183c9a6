// Keeping replays: naming, saving and the best game of each mode.
#include "app/replay_keeper.h"

#include <cstdio>
#include <system_error>

#include "files/safe_file.h"
#include "scene/scene.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModeNames[2] = {"normal", "extra"};

// The first name not taken in folder: name itself, else with -2, -3, ... before .krp (two
// visits saved in the same second with the same score).
std::string FreeName(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // With an error code, exists() gives false instead of throwing, so a folder not yet made yields
  // the plain name.
  if (!fs::exists(folder / name, ec)) return name;
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 2; n < 100; ++n) {
    std::string other = stem + "-" + std::to_string(n) + ".krp";
    if (!fs::exists(folder / other, ec)) return other;
  }
  return name;
}

}  // namespace

std::string ReplayFileName(std::time_t when, uint8_t mode, int32_t score) {
  // These zeros remain as the stamp when localtime cannot convert the time.
  char stamp[32] = "00000000-000000";
  if (const std::tm* local = std::localtime(&when)) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  }
  return std::string(stamp) + "-" + kModeNames[mode == 1 ? 1 : 0] + "-" + std::to_string(score) +
         ".krp";
}

bool SaveReplayFile(const fs::path& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The check on the folder decides, not the result of creating it, so a folder that was already
  // there is fine.
  if (!fs::is_directory(folder, ec)) {
    error = "cannot make the folder " + folder.string();
    return false;
  }
  const fs::path path = folder / name;
  bool ok = false;
  if (CanReplaceFile(path)) {
    ok = ReplaceFileSafely(path, bytes);
  } else if (CanWriteFileInPlace(path)) {
    ok = WriteFileInPlace(path, bytes, true);
  }
  if (!ok) error = "cannot write " + path.string();
  return ok;
}

void ReplayKeeper::StageStarted(StageFire& stage) {
  ReplayRecorder::StageStarted(stage);
  // Noted at the start because g_hiscore may rise during the visit; StageEnded compares against
  // this value to tell a new best.
  bestBefore_ = g_hiscore[ModeIndex()];
}

void ReplayKeeper::StageEnded(StageFire& stage) {
  // The base class goes first, as Kept(), Mode(), Score() and File() are read below for the visit
  // it has just ended.
  ReplayRecorder::StageEnded(stage);
  if (!Kept()) {
    // A visit dropped without a reason ends silently.
    if (!NotKeptReason().empty()) {
      std::fprintf(stderr, "kessaria: replay not saved: %s\n", NotKeptReason().c_str());
    }
    return;
  }
  std::error_code ec;
  const fs::path folder = fs::current_path(ec) / "replays";
  std::string error;
  // Without a current directory both saves are skipped and only the message at the end is printed.
  bool ok = !ec;
  if (!ok) error = "the current directory cannot be had";
  if (ok) {
    const std::string name = FreeName(folder, ReplayFileName(std::time(nullptr), Mode(), Score()));
    ok = SaveReplayFile(folder, name, File(), error);
    // The hook runs only once the file is written, and gets the bare name without the folder.
    if (ok && savedHook_) savedHook_(name);
  }
  // The game raised the mode's best: this is the best game so far.
  if (ok && g_hiscore[Mode()] > bestBefore_) {
    // The name is fixed per mode, so a new best replaces the last one: with 500 before and 700
    // now, the file is written again. The hook is not called for this copy.
    ok = SaveReplayFile(folder, std::string("best-") + kModeNames[Mode()] + ".krp", File(), error);
  }
  if (!ok) std::fprintf(stderr, "kessaria: replay not saved: %s\n", error.c_str());
}
