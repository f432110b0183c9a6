// Verifying a submitted replay: read with the safe reader, then played headless by the stage's
// own rules, exactly as stage-sim --replay plays it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/replay_recorder.h"

// The largest replay the verifier takes, in bytes: the largest the game writes, its runs buffer
// and the largest header and checksum around them (format version 1's 2536 bytes).
constexpr size_t kMaxVerifyBytes = kReplayRecordBytes + kReplayMaxFixedSize;

enum class VerifyStatus : uint8_t {
  kPlays,        // it plays to its recorded score in its recorded frames
  kDamaged,      // the reader refused it (error holds the reader's line)
  kDoesNotPlay,  // it reads, but plays to another score or length
  kFailed,       // the verifier itself failed (a worker died or took too long): not the replay's
                 // fault, nothing is known of it
};

struct VerifyResult {
  VerifyStatus status = VerifyStatus::kDamaged;
  std::string error;
  uint8_t mode = 0;
  int32_t score = 0;        // recorded
  uint32_t frames = 0;      // recorded
  int32_t playedScore = 0;  // what playing it gave
  uint32_t playedFrames = 0;
  bool reachedPlay = false;  // the opening fade ended and play began, at least once

  bool operator==(const VerifyResult&) const = default;
};

// Reads and plays a replay. The stage's rules run on process-wide state, so plays are taken one
// at a time (callers from many threads wait for each other).
VerifyResult VerifyReplay(const uint8_t* data, size_t size);
