// Records a stage visit: its start (the seed the stage chose), then its input run by run into a
// buffer reserved in advance.
#include "replay/replay_recorder.h"

#include "replay/replay_input.h"
#include "replay/seeded_random.h"
#include "scene/scene.h"

// Equal consecutive input samples merge into one run. StageStarted resets the state, InputSampled
// extends the open run or has CloseRun store it when the input changes, and StageEnded stores the
// last run before building the file. Once overflow_ is set, sampling adds nothing more and the
// visit is dropped.
static_assert(kStageTicketSize == kReplayTicketSize, "a stage's ticket fills a replay's");

void ReplayRecorder::StageStarted(StageFire& stage) {
  start_.version = 2;
  start_.mode = static_cast<uint8_t>(ModeIndex());
  start_.paused = g_paused ? 1 : 0;
  start_.inputBefore = ReplayInputNow();
  start_.seed = stage.start.seed;
  start_.ticket = stage.start.ticket;
  start_.random = SeededRandomState(stage.start.seed);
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
  // Tests for the largest possible run, so the append cannot reallocate.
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
  // Samples 1, 1, 4 store (1, 2 frames) here; the 4 stays open until StageEnded.
  if (runFrames_ > 0 && input != input_) CloseRun();
  input_ = input;
  ++runFrames_;
  ++frames_;
  return true;
}

void ReplayRecorder::StageEnded(StageFire& stage) {
  score_ = stage.state.score;
  if (!overflow_) CloseRun();
  // Tested again because CloseRun may have just set it.
  if (overflow_) {
    reason_ = "the game outlasted what a replay can hold";
    return;
  }
  // With 20 frames, reason_ stays empty and kept_ false.
  if (frames_ < kReplayMinFrames) return;
  file_ = BuildReplayFile(start_, score_, frames_, runCount_, runs_);
  kept_ = true;
}
