// Reading a replay file from disk, capped, and checking it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_format.h"

// Reads and checks a replay file into bytes and replay (which points into bytes). false with a
// one-line reason: missing, unreadable, over kMaxReplaySize, or not a replay this game plays.
bool LoadReplayFile(const char* path, std::vector<uint8_t>& bytes, Replay& replay,
                    std::string& error);
