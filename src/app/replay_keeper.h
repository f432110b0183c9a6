// Keeping replays: every stage visit of the scene loop recorded and saved to replays/ in the
// current directory (beside config.ini), with the best game of each mode kept apart.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "replay/replay_recorder.h"

// The recorder of the scene loop: saves each kept visit when it ends, as
// replays/YYYYMMDD-HHMMSS-<mode>-<score>.krp and, after a new best, replays/best-<mode>.krp.
// A failure is reported on standard error in one line; nothing else changes.
class ReplayKeeper : public ReplayRecorder {
 public:
  void StageStarted(StageFire& stage) override;
  void StageEnded(StageFire& stage) override;
  // Called with the file name of each visit saved in replays/ (the board uploader's queue).
  void SetSavedHook(std::function<void(const std::string&)> hook) { savedHook_ = std::move(hook); }

 private:
  int32_t bestBefore_ = 0;
  std::function<void(const std::string&)> savedHook_;
};

// The name of a replay saved at when (local time): YYYYMMDD-HHMMSS-<normal|extra>-<score>.krp.
std::string ReplayFileName(std::time_t when, uint8_t mode, int32_t score);
// Saves bytes as folder/name, creating the folder: through a temporary file and a rename, or
// over an existing file in place where the folder takes no new file. false with the reason.
bool SaveReplayFile(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes, std::string& error);
