// Plays a replay: as the stage's input tap in the real window, or headless without a window.
#pragma once
#include <cstdint>
#include <functional>

#include "replay/replay_format.h"
#include "stage/stage_scene.h"

// Sets up what the recorded visit started from that the stage does not set itself: the mode
// and the pause flag, and the input sample before the first frame. Call before the stage runs.
void PrepareReplayStage(const Replay& replay);

// The input tap of a stage that plays a replay in the real window: the recorded input takes the
// place of the devices; only a real Esc still counts (it leaves). The visit ends after the last
// recorded frame.
class ReplayPlayer : public StageInputTap {
 public:
  explicit ReplayPlayer(const Replay& replay) : replay_(replay), cursor_(replay) {}
  void StageStarted(StageFire& stage) override;
  bool InputSampled() override;
  void StageEnded(StageFire& stage) override;
  bool PlaysARecording() const override { return true; }
  // Frames played so far.
  uint32_t Frames() const { return cursor_.Frame(); }
  // The score the stage had when the visit ended (0 before it ends).
  int32_t EndScore() const { return endScore_; }

 private:
  const Replay& replay_;
  ReplayCursor cursor_;
  int32_t endScore_ = 0;
};

// What a headless run of a replay came to.
struct ReplayOutcome {
  int32_t score;
  uint32_t frames;  // frames run before the stage ended or the input ran out
};

// Runs a replay headless on stage, a fresh StageFire whose images and sounds are set: the
// stage's frames without a window. With draw each frame is drawn as the stage draws it;
// otherwise nothing is drawn. afterFrame, when set, sees each frame's result.
ReplayOutcome RunReplayHeadless(const Replay& replay, StageFire& stage, bool draw,
                                const std::function<void(const GameTick&)>& afterFrame);
