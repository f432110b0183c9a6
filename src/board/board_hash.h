// A run's identity on the board: the SHA-256 of the game a replay holds, written in one
// canonical form, so that one game sent in two encodings is one run; and SHA-256 of bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct Replay;

using ReplayHash = std::array<uint8_t, 32>;

// SHA-256 of size bytes.
ReplayHash HashReplay(const uint8_t* data, size_t size);
// The identity of the game a checked replay holds: SHA-256 of its canonical form (rules
// version, mode, pause flag, the sample before frame 0, the generator's next 624 words, the
// input as merged runs; layout in board_hash.cpp). Not its name, score, checksum or bytes.
ReplayHash HashGame(const Replay& replay);
// HashGame of a replay file's bytes; false when they are no replay this game reads.
bool HashGameFile(const uint8_t* data, size_t size, ReplayHash& hash);
