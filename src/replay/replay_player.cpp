// Playing a replay: the recorded start and input in place of the player's.
#include "replay/replay_player.h"

#include "platform/input_devices.h"
#include "platform/random.h"
#include "replay/replay_input.h"
#include "scene/draw_queue.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"

// Feeds recorded input bytes to a stage, one per frame, in two ways. In the window the tap
// overwrites the sample taken from the devices; headless, a loop samples and steps the stage
// itself. Both set the mode, pause flag, earlier input and random state before the first recorded
// byte is taken.
void PrepareReplayStage(const Replay& replay) {
  g_mode = replay.start.mode == 1 ? MODE_EXTRA : MODE_NORMAL;
  g_paused = replay.start.paused;
  SetReplayInputNow(replay.start.inputBefore);
}

void ReplayPlayer::StageStarted(StageFire& /*stage*/) {
  PrepareReplayStage(replay_);
  RestoreRandomState(replay_.start.random);
}

bool ReplayPlayer::InputSampled() {
  // Read before SetReplayInputNow below, which overwrites the real Esc state.
  const bool leave = g_keys[KEY_ESCAPE] != 0;
  // UpdateInput has moved the previous frame's recorded input into the previous sample.
  uint8_t input = 0;
  if (!cursor_.Next(input)) return false;
  SetReplayInputNow(input);
  if (leave) g_keys[KEY_ESCAPE] = 1;
  return true;
}

void ReplayPlayer::StageEnded(StageFire& stage) {
  endScore_ = stage.state.score;
}

ReplayOutcome RunReplayHeadless(const Replay& replay, StageFire& stage, bool draw,
                                const std::function<void(const GameTick&)>& afterFrame) {
  PrepareReplayStage(replay);
  stage.phase = PHASE_OPEN;
  stage.fade.count = 0;
  ResetStage(stage.state);
  RestoreRandomState(replay.start.random);
  ReplayCursor cursor(replay);
  uint8_t input = 0;
  // Quit is tested first, so no byte is taken for a frame that will not run.
  while (!stage.quit && cursor.Next(input)) {
    SampleReplayInput(input);
    const GameTick tick = StepStageFrame(stage);
    if (draw) {
      DrawStageFrame(stage);
    } else {
      // No flush runs on this path, so entries left queued would pile up frame after frame.
      DiscardDrawQueue();
    }
    if (afterFrame) afterFrame(tick);
  }
  return ReplayOutcome{stage.state.score, cursor.Frame()};
}
