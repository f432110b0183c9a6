// Replay files: writing the header, the runs and the checksum, and reading them back with every
// count checked before it is trusted.
#include "replay/replay_format.h"

#include <array>
#include <cstring>

#include "replay/seeded_random.h"

namespace {

// Turns a recorded visit into the bytes of a replay file and back. Input is kept as runs, an input
// byte and the number of frames it lasts, between a header and a checksum over all before it.
// Reading checks size, checksum and header fields, then walks the runs once with ReadRun, which
// the cursor uses again during play. Numbers are stored lowest byte first by shifts, whatever the
// machine's byte order. A Replay and its cursor point into the caller's bytes, which must outlive
// them.
constexpr uint8_t kMagic[8] = {'K', 'R', 'P', 'L', 'A', 'Y', 0x1A, 0x00};
constexpr size_t kChecksumSize = 4;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // The bits are taken lowest first, so the register shifts right and the polynomial stands
    // bit-reversed. Eight steps are worked out here for each byte value, which lets the checksum
    // take a whole byte per lookup.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads one run at p (before end): its input and its length. Returns the byte after it, or
// nullptr when the run is cut short, has a length of 0, over kMaxReplayFrames, or a length
// written with more bytes than it needs.
const uint8_t* ReadRun(const uint8_t* p, const uint8_t* end, uint8_t& input, uint32_t& frames) {
  if (end - p < 2) return nullptr;
  input = *p++;
  uint64_t value = 0;
  // Seven bits per byte, lowest group first, at most five bytes: AC 02 gives 44 + (2 << 7) = 300.
  // The fifth group reaches bit 34, so the value is built in 64 bits before the limit is checked.
  for (int shift = 0; shift < 35; shift += 7) {
    if (p == end) return nullptr;
    const uint8_t byte = *p++;
    value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80u) == 0) {
      // 85 00 would mean 5, just as 05 does; refusing it leaves one spelling for each length.
      if (byte == 0 && shift > 0) return nullptr;  // a needless zero byte
      if (value == 0 || value > kMaxReplayFrames) return nullptr;
      frames = static_cast<uint32_t>(value);
      return p;
    }
  }
  return nullptr;
}

std::string Text(const char* what, unsigned long long a) {
  return std::string(what) + std::to_string(a);
}

bool IsBase64Url(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// A ticket field holds no ticket (every byte 0) or a whole one (every byte base64url).
bool TicketFieldWellFormed(const ReplayTicket& ticket) {
  bool none = true, whole = true;
  for (char c : ticket) {
    none = none && c == '\0';
    whole = whole && IsBase64Url(c);
  }
  return none || whole;
}

}  // namespace

uint32_t ReplayChecksum(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendReplayRun(std::vector<uint8_t>& runBytes, uint8_t input, uint32_t frames) {
  runBytes.push_back(input);
  // One length byte is written even for 0, though ReadRun refuses such a run. 200 frames become C8
  // 01: the low seven bits are 48 hex, marked with 80 because more follows.
  do {
    const uint8_t low = frames & 0x7Fu;
    frames >>= 7;
    runBytes.push_back(frames ? static_cast<uint8_t>(low | 0x80u) : low);
  } while (frames);
}

std::vector<uint8_t> BuildReplayFile(const ReplayStart& start, int32_t score, uint32_t frames,
                                     uint32_t runCount, const std::vector<uint8_t>& runBytes) {
  const uint16_t version = start.version == 2 ? 2 : 1;
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.reserve(ReplayFixedSize(version) + runBytes.size());
  Put16(out, version);
  Put16(out, kReplayRulesVersion);
  out.push_back(start.mode);
  out.push_back(start.paused);
  out.push_back(start.inputBefore);
  // Reserved: it fills the header up to byte 16, where the start data begins, and ReadReplay
  // accepts only 0 here.
  out.push_back(0);
  if (version == 2) {
    Put32(out, start.seed);
    for (char c : start.ticket) out.push_back(static_cast<uint8_t>(c));
  } else {
    for (uint32_t word : start.random.words) Put32(out, word);
    Put32(out, start.random.next);
  }
  Put32(out, static_cast<uint32_t>(score));
  Put32(out, frames);
  Put32(out, runCount);
  Put32(out, static_cast<uint32_t>(runBytes.size()));
  out.insert(out.end(), runBytes.begin(), runBytes.end());
  Put32(out, ReplayChecksum(out.data(), out.size()));
  return out;
}

bool ReadReplay(const uint8_t* data, size_t size, Replay& out, std::string& error) {
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    error = "not a replay file (no replay mark at its start)";
    return false;
  }
  if (size < kReplayMinFixedSize) {
    error = Text("truncated: ", size) + " bytes, a replay has at least " +
            std::to_string(kReplayMinFixedSize);
    return false;
  }
  const uint16_t format = Get16(data + 8);
  if (format < kReplayFirstFormatVersion || format > kReplayFormatVersion) {
    error = Text("unknown format version ", format) + " (this game reads versions " +
            std::to_string(kReplayFirstFormatVersion) + " to " +
            std::to_string(kReplayFormatVersion) + ")";
    return false;
  }
  if (size < ReplayFixedSize(format)) {
    error = Text("truncated: ", size) + " bytes, a replay of format version " +
            std::to_string(format) + " has at least " + std::to_string(ReplayFixedSize(format));
    return false;
  }
  const size_t scoreOffset = ReplayScoreOffset(format);
  const size_t headerSize = ReplayRunsOffset(format);
  // The run byte count is the last of four 4-byte fields: in version 2 the score lies at 63, so
  // the count is at 75 and the runs begin at 79.
  const uint32_t runBytes = Get32(data + scoreOffset + 12);
  // Added in 64 bits, so a huge count cannot wrap round to the real size. Extra bytes at the end
  // are refused too.
  const uint64_t expected = uint64_t{headerSize} + runBytes + kChecksumSize;
  if (expected != size) {
    error = Text(size < expected ? "truncated: " : "damaged: ", size) + " bytes, its header says " +
            std::to_string(expected);
    return false;
  }
  // Checked before the rules version and the other fields, so a damaged byte there is reported as
  // damage and not as foreign rules.
  if (ReplayChecksum(data, size - kChecksumSize) != Get32(data + size - kChecksumSize)) {
    error = "damaged: the checksum does not match";
    return false;
  }
  const uint16_t rules = Get16(data + 10);
  if (rules != kReplayRulesVersion) {
    error = Text("recorded with rules version ", rules) + ", this game plays version " +
            std::to_string(kReplayRulesVersion);
    return false;
  }
  Replay r;
  r.start.version = static_cast<uint8_t>(format);
  r.start.mode = data[12];
  r.start.paused = data[13];
  r.start.inputBefore = data[14];
  if (format == 2) {
    r.start.seed = Get32(data + kReplayStartOffset);
    std::memcpy(r.start.ticket.data(), data + kReplayTicketOffset, kReplayTicketSize);
    // The file holds only the seed; the state is rebuilt from it so that players can start from
    // random in both formats.
    r.start.random = SeededRandomState(r.start.seed);
  } else {
    for (int i = 0; i < kRandomWords; ++i)
      r.start.random.words[i] = Get32(data + kReplayStartOffset + 4 * i);
    r.start.random.next = Get32(data + kReplayStartOffset + 4 * kRandomWords);
  }
  const uint32_t score = Get32(data + scoreOffset);
  r.frames = Get32(data + scoreOffset + 4);
  r.runCount = Get32(data + scoreOffset + 8);
  if (r.start.mode > 1) {
    error = Text("bad mode ", r.start.mode);
  } else if (r.start.paused > 1) {
    error = Text("bad pause flag ", r.start.paused);
  } else if (data[15] != 0) {
    error = Text("bad reserved byte ", data[15]);
  } else if (!TicketFieldWellFormed(r.start.ticket)) {
    error = "bad ticket field: neither empty (all zero bytes) nor 43 base64url characters";
  } else if (r.start.random.next > kRandomWords) {
    error = Text("bad random generator position ", r.start.random.next);
  } else if (score > INT32_MAX) {
    // A negative score is written as its unsigned bits, so it lands above INT32_MAX and is refused
    // here.
    error = Text("absurd score ", score);
  } else if (r.frames == 0 || r.frames > kMaxReplayFrames) {
    error =
        Text("absurd frame count ", r.frames) + " (1 to " + std::to_string(kMaxReplayFrames) + ")";
  } else if (r.runCount == 0 || r.runCount > r.frames) {
    error = Text("absurd run count ", r.runCount) + " for " + std::to_string(r.frames) + " frames";
  }
  if (!error.empty()) return false;
  r.score = static_cast<int32_t>(score);
  r.runs = data + headerSize;
  r.runBytes = runBytes;

  const uint8_t* p = r.runs;
  const uint8_t* end = r.runs + runBytes;
  uint64_t frames = 0;
  uint32_t runs = 0;
  while (p != end) {
    uint8_t input = 0;
    uint32_t length = 0;
    p = ReadRun(p, end, input, length);
    if (p == nullptr) {
      error = Text("damaged run ", runs + 1ull);
      return false;
    }
    ++runs;
    frames += length;
    // One run or frame too many already settles it, so the rest is not read; the totals then fail
    // the test below.
    if (runs > r.runCount || frames > r.frames) break;
  }
  if (runs != r.runCount || frames != r.frames || p != end) {
    error = "the runs do not add up to the frame count and run count of the header";
    return false;
  }
  // Set only after the last check: a failed read leaves out as it was.
  out = r;
  return true;
}

ReplayCursor::ReplayCursor(const Replay& replay)
    : at_(replay.runs), end_(replay.runs + replay.runBytes) {}

bool ReplayCursor::Next(uint8_t& input) {
  if (left_ == 0) {
    // A null position comes from a Replay without runs or from a run that failed to read below;
    // later calls then return false as well.
    if (at_ == nullptr || at_ == end_) return false;
    uint32_t frames = 0;
    at_ = ReadRun(at_, end_, input_, frames);
    if (at_ == nullptr) return false;
    // A run of 3 frames serves this call and the next two before another is read.
    left_ = frames;
  }
  --left_;
  ++frame_;
  input = input_;
  return true;
}
