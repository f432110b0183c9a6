// Records a stage visit: its start, then its input run by run into a buffer reserved in
// advance.
#include "replay/replay_recorder.h"

#include "platform/random.h"
#include "replay/replay_input.h"
#include "scene/scene.h"

// Run-length encodes the input: equal consecutive bytes lengthen one run, and a change closes it
// into runs_. StageStarted has to come first, as it reserves the buffer that CloseRun refuses to
// outgrow. StageEnded closes the last run and builds the file unless the visit overflowed or was
// too short.
void ReplayRecorder::StageStarted(StageFire& /*stage*/) {
  start_.mode = static_cast<uint8_t>(ModeIndex());
  start_.paused = g_paused ? 1 : 0;
  start_.inputBefore = ReplayInputNow();
  start_.random = SaveRandomState();
  runs_.clear();
  runs_.reserve(kReplayRecordBytes);
  runCount_ = 0;
  runFrames_ = 0;
  frames_ = 0;
  overflow_ = false;
  kept_ = false;
  score_ = 0;
  reason_.clear();
  file_.clear();
}

void ReplayRecorder::CloseRun() {
  if (runFrames_ == 0) return;
  if (runs_.capacity() - runs_.size() < kMaxReplayRunBytes) {
    overflow_ = true;  // never grows while the stage runs
  } else {
    AppendReplayRun(runs_, input_, runFrames_);
    ++runCount_;
  }
  runFrames_ = 0;
}

bool ReplayRecorder::InputSampled() {
  if (overflow_) return true;
  if (frames_ == kMaxReplayFrames) {
    overflow_ = true;
    return true;
  }
  const uint8_t input = ReplayInputNow();
  // Comes before input_ changes, because CloseRun writes the old value: for inputs 5, 5, 8 the
  // third frame closes a run of two 5s.
  if (runFrames_ > 0 && input != input_) CloseRun();
  input_ = input;
  ++runFrames_;
  ++frames_;
  return true;
}

void ReplayRecorder::StageEnded(StageFire& stage) {
  score_ = stage.state.score;
  if (!overflow_) CloseRun();
  // Tested after CloseRun, since the last run may itself not fit.
  if (overflow_) {
    reason_ = "the game outlasted what a replay can hold";
    return;
  }
  if (frames_ < kReplayMinFrames) return;
  file_ = BuildReplayFile(start_, score_, frames_, runCount_, runs_);
  kept_ = true;
}
