// One headless play at a time, on a fresh stage each time.
#include "board/board_verify.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "replay/replay_format.h"
#include "replay/replay_player.h"
#include "scene/fade_box.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {
// Checks that a replay plays to the score and length it records. VerifyReplay decodes the bytes,
// copies the recorded figures into the result, plays the replay on a new StageFire and compares
// the outcome. The mutex covers only stage set-up and play, so threads can decode in parallel.
std::mutex g_playing;
}  // namespace

VerifyResult VerifyReplay(const uint8_t* data, size_t size) {
  VerifyResult result;
  Replay replay;
  if (!ReadReplay(data, size, replay, result.error)) {
    result.status = VerifyStatus::kDamaged;
    return result;
  }
  result.mode = replay.start.mode;
  result.score = replay.score;
  result.frames = replay.frames;
  ReplayOutcome outcome{};
  {
    std::lock_guard<std::mutex> lock(g_playing);
    auto stage = std::make_unique<StageFire>();
    std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
    std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
    // Play begins on the frame whose fade step ends the opening fade; F12 on that same frame
    // turns the phase to leaving at once, so the phase alone after the frame does not tell it.
    // The fade's count does: it reaches its end only when the fade ran to the end.
    int32_t before = PHASE_OPEN;
    const auto watch = [&](const GameTick&) {
      const bool opening = before == PHASE_OPEN || before == PHASE_OPENING;
      if (before == PHASE_PLAY || (opening && stage->fade.count >= kFadeFrames)) {
        result.reachedPlay = true;
      }
      before = stage->phase;
    };
    outcome = RunReplayHeadless(replay, *stage, false, watch);
  }
  result.playedScore = outcome.score;
  result.playedFrames = outcome.frames;
  if (outcome.score == replay.score && outcome.frames == replay.frames) {
    result.status = VerifyStatus::kPlays;
  } else {
    result.status = VerifyStatus::kDoesNotPlay;
    result.error = "does not play as recorded: score " + std::to_string(outcome.score) +
                   " (recorded " + std::to_string(replay.score) + "), " +
                   std::to_string(outcome.frames) + " frames (recorded " +
                   std::to_string(replay.frames) + ")";
  }
  return result;
}
