// Replay files (.krp): one recorded stage visit, its start and its input frame by frame in runs.
// The layout, byte by byte, is in docs/replay-format.md.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/random.h"

// The format version the game writes; it reads this one and kReplayFirstFormatVersion.
constexpr uint16_t kReplayFormatVersion = 2;
// Version 1 held the generator's whole state; version 2 its seed and a board's ticket.
constexpr uint16_t kReplayFirstFormatVersion = 1;
// A board's ticket: unpadded base64url characters; all '\0' when there is none.
constexpr size_t kReplayTicketSize = 43;
using ReplayTicket = std::array<char, kReplayTicketSize>;

// Where the parts of a header lie, by format version (1 or 2; anything else counts as 2).
// The generator's words (version 1) or the seed (version 2) begin at 16.
constexpr size_t kReplayStartOffset = 16;
// The ticket field of version 2, after the seed.
constexpr size_t kReplayTicketOffset = kReplayStartOffset + 4;
// The score; the frame count, run count and run bytes follow it, 4 bytes each.
constexpr size_t ReplayScoreOffset(uint16_t version) {
  return version == 1 ? kReplayStartOffset + 4 * kRandomWords + 4
                      : kReplayTicketOffset + kReplayTicketSize;
}
// The first byte of the runs: the header's size.
constexpr size_t ReplayRunsOffset(uint16_t version) {
  return ReplayScoreOffset(version) + 16;
}
// The header and the checksum: the size of a file without runs.
constexpr size_t ReplayFixedSize(uint16_t version) {
  return ReplayRunsOffset(version) + 4;
}
// The largest header and checksum of any version read (version 1's).
constexpr size_t kReplayMaxFixedSize = ReplayFixedSize(1);
// The smallest (version 2's): no replay file is shorter.
constexpr size_t kReplayMinFixedSize = ReplayFixedSize(2);
// The version of the game's rules; raised whenever a change to the rules, the scheduler or the
// stage's frame makes the same input play differently.
constexpr uint16_t kReplayRulesVersion = 1;
// The longest game a replay holds: 24 hours at 60 frames per second.
constexpr uint32_t kMaxReplayFrames = 24u * 60u * 60u * 60u;
// The most bytes one run takes in the run bytes: its input byte and a 5-byte length.
constexpr size_t kMaxReplayRunBytes = 6;

// One frame's input as the stage reads it, one bit each.
enum ReplayInputBit : uint8_t {
  kReplayLeft = 0x01,     // BTN_LEFT
  kReplayRight = 0x02,    // BTN_RIGHT
  kReplayButton1 = 0x04,  // BTN_1
  kReplayButton2 = 0x08,  // BTN_2
  kReplayButton3 = 0x10,  // BTN_3
  kReplayKeyP = 0x20,     // P (pause)
  kReplayKeyF12 = 0x40,   // F12 (leave)
  kReplayKeyEsc = 0x80,   // Esc (end the program)
};

// What a recorded visit started from.
struct ReplayStart {
  uint8_t version = 1;      // the file's format: 1 keeps random's words, 2 keeps seed and ticket
  uint8_t mode = 0;         // MODE_NORMAL or MODE_EXTRA
  uint8_t paused = 0;       // the pause flag when the stage began
  uint8_t inputBefore = 0;  // the input sample before the stage's first frame
  uint32_t seed = 0;        // version 2: the stage's generator began as SeedRandom(seed)
  ReplayTicket ticket{};    // version 2: the board's ticket, all '\0' when none
  // The random generator when the stage began: read from a version 1 file, computed from the
  // seed for version 2 (and not written then). Players start the generator from it.
  RandomState random{};
};

// A replay file read and checked. runs points into the bytes it was read from.
struct Replay {
  ReplayStart start;
  int32_t score = 0;    // the score when the visit ended
  uint32_t frames = 0;  // frames the visit lasted, at least 1
  uint32_t runCount = 0;
  const uint8_t* runs = nullptr;
  size_t runBytes = 0;
};

// Appends one run (an input held for frames frames, 1 or more) to run bytes: at most
// kMaxReplayRunBytes bytes. The caller keeps room for them when it must not allocate.
void AppendReplayRun(std::vector<uint8_t>& runBytes, uint8_t input, uint32_t frames);
// The whole file: header, the run bytes and the checksum; of format version 2 (the seed and
// the ticket) when start.version is 2, else version 1 (start.random's words).
std::vector<uint8_t> BuildReplayFile(const ReplayStart& start, int32_t score, uint32_t frames,
                                     uint32_t runCount, const std::vector<uint8_t>& runBytes);
// Reads and checks a whole file. false with a one-line reason when it is not a replay this
// game can play: too short, foreign, damaged, of another version, or with counts that do not
// add up. Allocates nothing; out.runs points into data.
bool ReadReplay(const uint8_t* data, size_t size, Replay& out, std::string& error);

// Walks the input of a checked replay frame by frame.
class ReplayCursor {
 public:
  explicit ReplayCursor(const Replay& replay);
  // The input of the next frame; false once every frame has been given.
  bool Next(uint8_t& input);
  // Frames given so far.
  uint32_t Frame() const { return frame_; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  uint8_t input_ = 0;
  uint32_t left_ = 0;  // frames left in the current run
  uint32_t frame_ = 0;
};

// CRC-32 (the polynomial of zlib and PNG) of size bytes.
uint32_t ReplayChecksum(const uint8_t* data, size_t size);
