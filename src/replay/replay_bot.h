// Games played by the stage bot and recorded as replays, for tests, benchmarks and tools.
#pragma once
#include <cstdint>
#include <vector>

// The bot plays botFrames frames of the stage from std::mt19937(seed) in mode, then F12 and the
// closing fade follow; the whole visit as a replay file of format version 2 with that seed. Uses
// the stage's process-wide state (mode, input, random generator): one at a time.
std::vector<uint8_t> RecordBotReplay(uint8_t mode, uint32_t seed, uint32_t botFrames);
