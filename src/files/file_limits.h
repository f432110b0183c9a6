// The largest file of each kind that the game and its tools read; a larger one is refused as
// if it could not be opened. Why each figure was chosen: docs/file-limits.md.
#pragma once
#include <cstdint>

constexpr uint64_t kMiB = uint64_t{1} << 20;

// config.ini: a few short lines in practice.
constexpr uint64_t kMaxConfigSize = 1 * kMiB;
// hisc.sav: 15 bytes as written; room for whatever a user appended after the record.
constexpr uint64_t kMaxHiscoreSize = 1 * kMiB;
// A PNG image (its pixels are capped separately, see png_decode.h).
constexpr uint64_t kMaxImageSize = 64 * kMiB;
// A sound effect (WAV) or a tune (MP3).
constexpr uint64_t kMaxSoundSize = 256 * kMiB;
// A recorded replay (a few KB for a real game).
constexpr uint64_t kMaxReplaySize = 64 * kMiB;
// An input script of stage-sim: one line of held buttons per frame.
constexpr uint64_t kMaxInputScriptSize = 16 * kMiB;
// gamecontrollerdb.txt: the community's pad mappings are well under 1 MiB.
constexpr uint64_t kMaxPadMappingsSize = 4 * kMiB;
// A resource archive; no member, decoded or not, may be larger either.
constexpr uint64_t kMaxArchiveSize = 1024 * kMiB;
// Any resource opened through FileOpen without a kind: the largest resource kind.
constexpr uint64_t kMaxResourceSize = kMaxSoundSize;
