// The figures come from one headless play with a hook after each frame (the catcher's place, the
// score, the speed, the misses) and from the recorded input (the presses).
#include "board/board_review.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "replay/replay_format.h"
#include "replay/replay_player.h"
#include "stage/stage_scene.h"

namespace {

// Presses of each direction and position button, and how many lasted one frame.
void CountPresses(const Replay& replay, ReviewFigures& figures) {
  constexpr uint8_t kBits[] = {kReplayLeft, kReplayRight, kReplayButton1, kReplayButton2,
                               kReplayButton3};
  // Frames each button has been down without a break; 0 while it is up.
  uint32_t held[std::size(kBits)] = {};
  int presses = 0, short_ = 0;
  // Closes the press of button b, if one is open, and counts it as short when it lasted a single
  // frame. Calling it for a button that is up does nothing.
  const auto end = [&](size_t b) {
    if (held[b] == 0) return;
    ++presses;
    if (held[b] == 1) ++short_;
    held[b] = 0;
  };
  uint8_t input = 0;
  for (ReplayCursor cursor(replay); cursor.Next(input);) {
    for (size_t b = 0; b < std::size(kBits); ++b) {
      if (input & kBits[b]) {
        ++held[b];
      } else {
        end(b);
      }
    }
  }
  // Buttons still down when the recording ends have seen no release, so their presses are closed
  // here.
  for (size_t b = 0; b < std::size(kBits); ++b) end(b);
  figures.presses = presses;
  figures.oneFramePress = presses > 0 ? static_cast<double>(short_) / presses : 0;
}

}  // namespace

bool MeasureReplay(const uint8_t* data, size_t size, ReviewFigures& figures, std::string& error) {
  Replay replay;
  if (!ReadReplay(data, size, replay, error)) return false;
  figures = ReviewFigures{};
  figures.frames = replay.frames;
  CountPresses(replay, figures);
  auto stage = std::make_unique<StageFire>();
  // No images or sounds are loaded for this play; every entry is set to -1 before it starts.
  std::fill(std::begin(stage->state.images), std::end(stage->state.images), -1);
  std::fill(std::begin(stage->state.sounds), std::end(stage->state.sounds), -1);
  const StageState& s = stage->state;
  std::vector<int> arrivals;
  std::vector<int32_t> missSpeeds;
  // Taken before the first frame, so that the hook compares with the stage's starting state. A
  // catcher that has not moved yet counts as arrived at frame 0.
  int32_t place = s.catcherPos, score = s.score, fastest = s.framesPerStep;
  uint32_t frame = 0, arrived = 0;
  const auto watch = [&](const GameTick& tick) {
    ++frame;
    // The move is looked at before the score, so a catch on the very frame of arrival counts 0.
    // Arriving on frame 100 and scoring on frame 112 gives 12.
    if (s.catcherPos != place) {
      place = s.catcherPos;
      arrived = frame;
    }
    if (s.score > score) arrivals.push_back(static_cast<int>(frame - arrived));
    score = s.score;
    // Fewer frames per step is faster, so the fastest speed is the minimum.
    fastest = std::min(fastest, s.framesPerStep);
    if (tick.missCommitted) missSpeeds.push_back(s.framesPerStep);
  };
  RunReplayHeadless(replay, *stage, false, watch);
  figures.misses = static_cast<int>(missSpeeds.size());
  // Checked after the play because the fastest speed is known only then; a miss at an earlier,
  // slower peak must not count.
  figures.missedAtTopSpeed = std::any_of(missSpeeds.begin(), missSpeeds.end(),
                                         [&](int32_t speed) { return speed == fastest; });
  figures.bounces = static_cast<int>(arrivals.size());
  if (!arrivals.empty()) {
    std::sort(arrivals.begin(), arrivals.end());
    figures.arrivalLeast = arrivals.front();
    // With an even count this is the upper of the two middle values: 3, 5, 8, 9 gives 8.
    figures.arrivalMedian = arrivals[arrivals.size() / 2];
  }
  return true;
}
