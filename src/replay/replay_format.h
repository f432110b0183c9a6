// Replay files (.krp): one recorded stage visit, its start and its input frame by frame in runs.
// The layout, byte by byte, is in docs/replay-format.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/random.h"

constexpr uint16_t kReplayFormatVersion = 1;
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
  uint8_t mode = 0;         // MODE_NORMAL or MODE_EXTRA
  uint8_t paused = 0;       // the pause flag when the stage began
  uint8_t inputBefore = 0;  // the input sample before the stage's first frame
  RandomState random{};     // the random generator when the stage began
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
// The whole file: header, the run bytes and the checksum.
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
