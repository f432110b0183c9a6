// Fuzzes the replay reader: any bytes are read or refused without reading out of bounds; a
// file it takes walks exactly its frame count, and writing its parts again gives its bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "replay/replay_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized heap copy, so that ASan sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  Replay replay;
  std::string error;
  if (!ReadReplay(bytes.data(), bytes.size(), replay, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  ReplayCursor cursor(replay);
  uint8_t input = 0;
  while (cursor.Next(input)) {
  }
  if (cursor.Frame() != replay.frames) std::abort();
  const std::vector<uint8_t> runs(replay.runs, replay.runs + replay.runBytes);
  const std::vector<uint8_t> again =
      BuildReplayFile(replay.start, replay.score, replay.frames, replay.runCount, runs);
  if (again != bytes) std::abort();
  return 0;
}
