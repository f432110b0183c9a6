// Records every stage visit as a replay while it is the stage's input tap. It reserves its
// buffer when the stage starts, so the running stage still allocates nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_format.h"
#include "stage/stage_scene.h"

// Room for the runs of one visit. A run takes 2 to 6 bytes and begins only when the input
// changes, so 1 MiB holds hours of the busiest play; a visit that needs more is not kept.
constexpr size_t kReplayRecordBytes = size_t{1} << 20;
// A visit is kept once at least one step has passed: the first step lasts 21 frames.
constexpr uint32_t kReplayMinFrames = 21;

class ReplayRecorder : public StageInputTap {
 public:
  void StageStarted(StageFire& stage) override;
  bool InputSampled() override;
  void StageEnded(StageFire& stage) override;

  // After StageEnded: true when the visit is kept; File() then holds the whole replay file.
  bool Kept() const { return kept_; }
  // Why the visit was not kept: "" when it was too short to keep, else a one-line reason.
  const std::string& NotKeptReason() const { return reason_; }
  const std::vector<uint8_t>& File() const { return file_; }
  uint8_t Mode() const { return start_.mode; }
  int32_t Score() const { return score_; }
  uint32_t Frames() const { return frames_; }

 private:
  void CloseRun();

  ReplayStart start_;
  std::vector<uint8_t> runs_;
  uint32_t runCount_ = 0;
  uint8_t input_ = 0;       // input of the run under way
  uint32_t runFrames_ = 0;  // its frames so far
  uint32_t frames_ = 0;
  bool overflow_ = false;
  bool kept_ = false;
  int32_t score_ = 0;
  std::string reason_;
  std::vector<uint8_t> file_;
};
