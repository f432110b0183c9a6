// The figures an operator sees for a held run: presses held one frame and longer counted from
// the input, and a play that measures misses and catches (a game left alone misses; the bot
// does not in a short game, and presses for one frame only).
#include "board/board_review.h"

#include <gtest/gtest.h>

#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "scene/scene.h"

namespace {

TEST(BoardReviewFigures, PressesAreCountedWithTheShareHeldOneFrame) {
  // Idle, right for 3 frames, idle, left for 1, button 2 for 1 while right is held for 2, idle.
  const std::pair<uint8_t, uint32_t> runs[] = {
      {0, 100},
      {kReplayRight, 3},
      {0, 10},
      {kReplayLeft, 1},
      {0, 5},
      {kReplayRight | kReplayButton2, 1},
      {kReplayRight, 1},
      {0, 200},
  };
  std::vector<uint8_t> bytes;
  uint32_t frames = 0;
  for (const auto& [input, length] : runs) {
    AppendReplayRun(bytes, input, length);
    frames += length;
  }
  ReplayStart start;
  start.version = 2;
  start.seed = 7;
  const std::vector<uint8_t> file =
      BuildReplayFile(start, 0, frames, static_cast<uint32_t>(std::size(runs)), bytes);
  ReviewFigures f;
  std::string error;
  ASSERT_TRUE(MeasureReplay(file.data(), file.size(), f, error)) << error;
  EXPECT_EQ(f.frames, frames);
  EXPECT_EQ(f.presses, 4);  // right (3), left (1), right (2), button 2 (1)
  EXPECT_DOUBLE_EQ(f.oneFramePress, 0.5);
}

TEST(BoardReviewFigures, AGameLeftAloneMissesAndCatchesOnlyWhatFallsOnItsPlace) {
  std::vector<uint8_t> bytes;
  AppendReplayRun(bytes, 0, 3 * 3600);
  ReplayStart start;
  start.version = 2;
  start.seed = 9;
  const std::vector<uint8_t> file = BuildReplayFile(start, 0, 3 * 3600, 1, bytes);
  ReviewFigures f;
  std::string error;
  ASSERT_TRUE(MeasureReplay(file.data(), file.size(), f, error)) << error;
  EXPECT_EQ(f.presses, 0);
  EXPECT_GE(f.misses, 1);
  // The catcher never moves: its arrival is the start, so every bounce is long after it.
  ASSERT_GT(f.bounces, 0);
  EXPECT_GE(f.arrivalLeast, 60);
}

TEST(BoardReviewFigures, ABotGameIsMeasuredByPlayingIt) {
  const std::vector<uint8_t> game = RecordBotReplay(MODE_NORMAL, 5, 2 * 3600);
  ReviewFigures f;
  std::string error;
  ASSERT_TRUE(MeasureReplay(game.data(), game.size(), f, error)) << error;
  EXPECT_GT(f.presses, 10);
  EXPECT_DOUBLE_EQ(f.oneFramePress, 1.0);
  EXPECT_EQ(f.misses, 0);
  EXPECT_FALSE(f.missedAtTopSpeed);
  ASSERT_GT(f.bounces, 0);
  EXPECT_GE(f.arrivalLeast, 0);
  EXPECT_GE(f.arrivalMedian, f.arrivalLeast);
  // Not a replay: the reader's line.
  std::vector<uint8_t> cut(game.begin(), game.begin() + 20);
  EXPECT_FALSE(MeasureReplay(cut.data(), cut.size(), f, error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

}  // namespace
