// Reading a replay file from disk: the size is checked before anything is allocated.
#include "replay/replay_load.h"

#include "files/whole_file.h"

bool LoadReplayFile(const char* path, std::vector<uint8_t>& bytes, Replay& replay,
                    std::string& error) {
  switch (ReadWholeFile(path, bytes, kMaxReplaySize)) {
    case ReadResult::kOk:
      break;
    case ReadResult::kMissing:
      error = "no such file";
      return false;
    case ReadResult::kRefused:
      error = "not a regular file of at most " + std::to_string(kMaxReplaySize) + " bytes";
      return false;
    default:
      error = "cannot be read";
      return false;
  }
  return ReadReplay(bytes.data(), bytes.size(), replay, error);
}
