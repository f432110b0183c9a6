// A bot game recorded frame by frame as the game's recorder would keep it.
#include "replay/replay_bot.h"

#include <algorithm>
#include <memory>

#include "platform/random.h"
#include "replay/replay_format.h"
#include "replay/replay_input.h"
#include "scene/draw_queue.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_bot.h"
#include "stage/stage_scene.h"

// Plays a stage with the bot in place of a player and packs what it pressed into a replay. The
// stage is reset first, then the generator is seeded and its state saved before the first step.
// Each frame's input byte goes both to the runs and to the stage.
std::vector<uint8_t> RecordBotReplay(uint8_t mode, uint32_t seed, uint32_t botFrames) {
  g_mode = mode;
  g_paused = 0;
  ResetInputState();
  auto stage = std::make_unique<StageFire>();
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  stage->phase = PHASE_OPEN;
  ResetStage(stage->state);
  SeedRandom(seed);
  ReplayStart start;
  start.version = 2;
  start.mode = mode;
  start.seed = seed;
  start.random = SaveRandomState();
  std::vector<uint8_t> runs;
  uint32_t runCount = 0, frames = 0, length = 0;
  uint8_t last = 0;
  int32_t held = 0;
  while (!stage->quit && frames < kMaxReplayFrames) {
    held = frames < botFrames ? BotButtons(stage->state, held) : 0;
    // With botFrames 600, frames 0 to 599 carry the bot's buttons, frame 600 only F12, and later
    // ones nothing.
    const uint8_t input = ReplayInputOf(held, false, frames == botFrames, false);
    if (length > 0 && input != last) {
      AppendReplayRun(runs, last, length);
      ++runCount;
      length = 0;
    }
    last = input;
    ++length;
    ++frames;
    SampleReplayInput(input);
    StepStageFrame(*stage);
    DiscardDrawQueue();
  }
  // The loop writes a run only when the input changes, so the last one is still pending.
  AppendReplayRun(runs, last, length);
  ++runCount;
  return BuildReplayFile(start, stage->state.score, frames, runCount, runs);
}
