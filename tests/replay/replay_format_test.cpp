// Replay files: what is written reads back the same, the runs walk frame by frame, and every
// kind of bad file is refused with a one-line reason.
#include "replay/replay_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/file_limits.h"
#include "replay/replay_load.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"

namespace {

// A fixed size, so the size of a whole file can be added up by hand: for Sample() it is 2532 + 13
// bytes of runs + 4 of checksum = 2549.
constexpr size_t kHeader = 2532;  // bytes before the runs

// What Build() needs for one file. The frame total and the run count are left out because Build()
// works them out from the runs, so they cannot disagree with them.
struct Recorded {
  ReplayStart start;
  std::vector<std::pair<uint8_t, uint32_t>> runs;
  int32_t score = 0;
};

Recorded Sample() {
  Recorded r;
  r.start.mode = 1;
  r.start.paused = 1;
  r.start.inputBefore = kReplayKeyP | kReplayButton2;
  // Each word gets a different value, so a word lost or moved shows in the memcmp. The product is
  // unsigned and wraps where it overflows.
  for (int i = 0; i < kRandomWords; ++i) r.start.random.words[i] = 0x01020304u * (i + 1);
  r.start.random.next = 17;
  // 127 and 128 stand on either side of the step from one length byte to two.
  r.runs = {{0, 20}, {kReplayRight, 1}, {0, 127}, {kReplayButton1, 128}, {kReplayKeyF12, 300000}};
  r.score = 123;
  return r;
}

std::vector<uint8_t> Build(const Recorded& r) {
  std::vector<uint8_t> runBytes;
  uint32_t frames = 0;
  for (const auto& [input, length] : r.runs) {
    AppendReplayRun(runBytes, input, length);
    frames += length;
  }
  return BuildReplayFile(r.start, r.score, frames, static_cast<uint32_t>(r.runs.size()), runBytes);
}

TEST(ReplayFormat, ReadsBackWhatWasWrittenAndWalksItFrameByFrame) {
  const Recorded r = Sample();
  const std::vector<uint8_t> bytes = Build(r);
  // Each run: its input byte, then the length: 20, 1 and 127 in one byte, 128 in two, 300000 in
  // three. Then the checksum.
  EXPECT_EQ(bytes.size(), kHeader + (2 + 2 + 2 + 3 + 4) + 4);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
  EXPECT_EQ(replay.start.mode, 1);
  EXPECT_EQ(replay.start.paused, 1);
  EXPECT_EQ(replay.start.inputBefore, r.start.inputBefore);
  EXPECT_EQ(
      0, std::memcmp(replay.start.random.words, r.start.random.words, sizeof r.start.random.words));
  EXPECT_EQ(replay.start.random.next, 17u);
  EXPECT_EQ(replay.score, 123);
  EXPECT_EQ(replay.frames, 20u + 1 + 127 + 128 + 300000);
  EXPECT_EQ(replay.runCount, 5u);

  ReplayCursor cursor(replay);
  for (const auto& [input, length] : r.runs) {
    for (uint32_t i = 0; i < length; ++i) {
      // The first run expects 0, so a Next() that returns true without writing its output fails on
      // the very first frame.
      uint8_t got = 0xEE;
      ASSERT_TRUE(cursor.Next(got));
      ASSERT_EQ(got, input) << "frame " << cursor.Frame();
    }
  }
  uint8_t past = 0;
  // All 300276 frames are used up: a further call returns false and leaves the frame count at the
  // total.
  EXPECT_FALSE(cursor.Next(past));
  EXPECT_EQ(cursor.Frame(), replay.frames);
}

TEST(ReplayFormat, RefusesBadFilesWithOneLineEach) {
  const std::vector<uint8_t> good = Build(Sample());
  for (const test_support::ReplayDamage& c : test_support::ReplayDamages()) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each damage, so that damages do not add up and each reason is tested alone.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ReadReplay(bytes.data(), bytes.size(), replay, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ReplayFormat, LoadingRefusesWhatIsNoReplayFileBeforeReadingIt) {
  const TempFolder dir("krp-load-test");
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "huge.krp").close();
  // One byte over the limit is the smallest size that is too big. resize_file needs a file that
  // exists, so an empty one is made first.
  std::filesystem::resize_file(dir / "huge.krp", kMaxReplaySize + 1);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  // Reasons are matched as parts of the message, so the folder's text would also match the longer
  // one expected for the huge file.
  std::vector<Case> cases = {
      {dir / "missing.krp", "no such file"},
      {dir / "folder", "not a regular file"},
      {dir / "huge.krp", "not a regular file of at most"},
  };
#ifndef _WIN32
  cases.push_back({"/dev/zero", "not a regular file"});  // a device that never ends
#endif
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplayFile(c.path.string().c_str(), bytes, replay, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    EXPECT_TRUE(bytes.empty()) << "nothing read: " << c.path;
  }
}

}  // namespace
