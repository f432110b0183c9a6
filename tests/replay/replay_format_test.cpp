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
#include "platform/random.h"
#include "replay/replay_load.h"
#include "replay/seeded_random.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"

namespace {

// The tests here make a Recorded with Sample, turn it into file bytes with Build, and hand those
// bytes to ReadReplay to compare the result field by field, or damage them first and expect a
// refusal. The seeding tests also use the program's one shared random generator, so they save its
// state before a call and compare it afterwards. The last test goes through LoadReplayFile with
// paths on disk instead of bytes in memory.
struct Recorded {
  ReplayStart start;
  std::vector<std::pair<uint8_t, uint32_t>> runs;
  int32_t score = 0;
};

constexpr char kTicket[] = "Ab-_09zZAb-_09zZAb-_09zZAb-_09zZAb-_09zZAb-";  // 43 characters
// sizeof counts the closing NUL, hence the + 1. The NUL is not part of a ticket, and Sample copies
// just the 43 characters before it.
static_assert(sizeof kTicket == kReplayTicketSize + 1);

bool SameState(const RandomState& a, const RandomState& b) {
  // This compares raw bytes, so padding, if RandomState ever gained some, would count as a
  // difference too.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A visit of format version 1 (the generator's words) or 2 (a seed and a ticket).
Recorded Sample(uint8_t version = 1) {
  Recorded r;
  r.start.version = version;
  if (version == 2) {
    r.start.seed = 0xC0FFEE01u;
    std::copy(kTicket, kTicket + kReplayTicketSize, r.start.ticket.begin());
  }
  r.start.mode = 1;
  r.start.paused = 1;
  r.start.inputBefore = kReplayKeyP | kReplayButton2;
  // Each word gets its own value, and the four bytes within the first word differ, so swapped
  // words or a wrong byte order would show. The product is unsigned and wraps without harm from i
  // = 254 on.
  for (int i = 0; i < kRandomWords; ++i) r.start.random.words[i] = 0x01020304u * (i + 1);
  // Not 0, so that a reader which left this field at zero would be caught.
  r.start.random.next = 17;
  // 127 and 128 sit on either side of the point where a length grows from one byte to two.
  // Neighbouring runs have different inputs, and input 0 comes back after another run.
  r.runs = {{0, 20}, {kReplayRight, 1}, {0, 127}, {kReplayButton1, 128}, {kReplayKeyF12, 300000}};
  r.score = 123;
  return r;
}

std::vector<uint8_t> Build(const Recorded& r) {
  std::vector<uint8_t> runBytes;
  // The frame total is summed from the runs themselves, so the totals in the file agree with its
  // runs. For Sample that is 20 + 1 + 127 + 128 + 300000 = 300276 frames.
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
  EXPECT_EQ(bytes.size(), 2532 + (2 + 2 + 2 + 3 + 4) + 4);
  EXPECT_EQ(ReplayRunsOffset(1), 2532u);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
  EXPECT_EQ(replay.start.version, 1);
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
      // A filler value: if Next returned true without setting it, the first run's input of 0 would
      // not match by accident.
      uint8_t got = 0xEE;
      // ASSERT rather than EXPECT, since a fault here could otherwise be reported once for each of
      // some 300000 frames.
      ASSERT_TRUE(cursor.Next(got));
      ASSERT_EQ(got, input) << "frame " << cursor.Frame();
    }
  }
  uint8_t past = 0;
  // After the last frame Next returns false, and the failed call does not move Frame past the
  // total.
  EXPECT_FALSE(cursor.Next(past));
  EXPECT_EQ(cursor.Frame(), replay.frames);
}

TEST(ReplayFormat, Version2KeepsTheSeedAndTicketAndStartsTheGeneratorFromTheSeed) {
  for (const bool withTicket : {true, false}) {
    SCOPED_TRACE(withTicket ? "a ticket" : "no ticket");
    Recorded r = Sample(2);
    if (!withTicket) r.start.ticket.fill('\0');
    r.start.random.words[5] = 1;  // version 2 writes the seed alone: these words are not kept
    const std::vector<uint8_t> bytes = Build(r);
    // The seed at 16, the ticket's 43 bytes at 20, then the score, as the layout says.
    EXPECT_EQ(bytes.size(), 16 + 4 + 43 + 16 + (2 + 2 + 2 + 3 + 4) + 4u);
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(test_support::GetReplay32(bytes, 16), 0xC0FFEE01u);
    // 63 is 20 + 43, the first byte after the ticket.
    EXPECT_EQ(test_support::GetReplay32(bytes, 63), 123u);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 20, r.start.ticket.data(), 43));

    // The shared generator gets a seed other than the file's, so if ReadReplay seeded it to work
    // out the start state, the comparison after the call would fail.
    SeedRandom(7);
    const RandomState before = SaveRandomState();
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
    EXPECT_TRUE(SameState(before, SaveRandomState())) << "the game's own";
    EXPECT_EQ(replay.start.version, 2);
    EXPECT_EQ(replay.start.seed, 0xC0FFEE01u);
    EXPECT_EQ(replay.start.ticket, r.start.ticket);
    EXPECT_EQ(replay.start.mode, 1);
    EXPECT_EQ(replay.start.paused, 1);
    EXPECT_EQ(replay.start.inputBefore, r.start.inputBefore);
    EXPECT_EQ(replay.score, 123);
    EXPECT_EQ(replay.frames, 20u + 1 + 127 + 128 + 300000);
    EXPECT_EQ(replay.runCount, 5u);
    // The generator as SeedRandom(seed) leaves it.
    SeedRandom(0xC0FFEE01u);
    const RandomState seeded = SaveRandomState();
    // This also proves that the 1 put into words[5] above did not survive: the state comes from
    // the seed and not from the words Build was given.
    EXPECT_TRUE(SameState(replay.start.random, seeded));
  }
}

TEST(ReplayFormat, SeededStateIsTheSeedingsWithoutTouchingTheGenerator) {
  for (const uint32_t seed : {0u, 1u, 5489u, 0x80000000u, 0xFFFFFFFFu}) {
    SeedRandom(99);
    // One draw moves the generator on from its freshly seeded state, so a SeededRandomState that
    // merely seeded it again afterwards would be noticed.
    RandomInt(5);
    const RandomState before = SaveRandomState();
    // Computed before the generator is seeded with the same value. The other way round, a function
    // that just returned the current state would pass.
    const RandomState computed = SeededRandomState(seed);
    EXPECT_TRUE(SameState(before, SaveRandomState())) << seed;
    SeedRandom(seed);
    const RandomState seeded = SaveRandomState();
    EXPECT_TRUE(SameState(computed, seeded)) << seed;
  }
}

TEST(ReplayFormat, RefusesBadFilesWithOneLineEach) {
  for (const uint8_t version : {1, 2}) {
    const std::vector<uint8_t> good = Build(Sample(version));
    for (const test_support::ReplayDamage& c : test_support::ReplayDamages(version)) {
      SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
      // Each damage works on a fresh copy, so the faults do not add up and the refusal belongs to
      // this one alone.
      std::vector<uint8_t> bytes = good;
      c.damage(bytes);
      Replay replay;
      std::string error;
      EXPECT_FALSE(ReadReplay(bytes.data(), bytes.size(), replay, error));
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}

TEST(ReplayFormat, LoadingRefusesWhatIsNoReplayFileBeforeReadingIt) {
  const TempFolder dir("krp-load-test");
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "huge.krp").close();
  // Growing the empty file to one byte over the limit avoids having to write that much data.
  std::filesystem::resize_file(dir / "huge.krp", kMaxReplaySize + 1);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  // The reason need only occur somewhere in the error. The folder's text is also the start of the
  // text for the oversized file, so the longer one is spelled out there to show that the size was
  // the cause.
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
