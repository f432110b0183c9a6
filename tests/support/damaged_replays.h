// The ways a replay file can be damaged, each with a part of the reader's one-line reason: for
// the reader's own tests and for every program that takes replays from outside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "replay/replay_format.h"

namespace test_support {

inline void PutReplay32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetReplay32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}
// Where a replay file's score and its frame count lie, by the file's format version.
inline size_t ReplayScoreAt(const std::vector<uint8_t>& bytes) {
  return ReplayScoreOffset(static_cast<uint16_t>(bytes[8] | bytes[9] << 8));
}
inline size_t ReplayFramesAt(const std::vector<uint8_t>& bytes) {
  return ReplayScoreAt(bytes) + 4;
}
// The checksum made right again after a change, so that the checks behind it are reached.
inline void ResealReplay(std::vector<uint8_t>& bytes) {
  PutReplay32(bytes, bytes.size() - 4, ReplayChecksum(bytes.data(), bytes.size() - 4));
}

struct ReplayDamage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* reason;  // a part of the reader's message
};

// Every damage, for a good replay of at least two runs of format version (1 or 2).
inline std::vector<ReplayDamage> ReplayDamages(uint16_t version = kReplayFormatVersion) {
  const size_t runsAt = ReplayRunsOffset(version);
  const size_t scoreAt = ReplayScoreOffset(version);
  const size_t framesAt = scoreAt + 4, runCountAt = scoreAt + 8, runBytesAt = scoreAt + 12;
  auto resealed = [](const std::function<void(std::vector<uint8_t>&)>& change) {
    return [change](std::vector<uint8_t>& b) {
      change(b);
      ResealReplay(b);
    };
  };
  std::vector<ReplayDamage> damages = {
      {"empty", [](auto& b) { b.clear(); }, "not a replay"},
      {"foreign (a PNG)",
       [](auto& b) { b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d}; },
       "not a replay"},
      {"cut to its mark", [](auto& b) { b.resize(8); }, "truncated"},
      {"cut in half", [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
      {"last byte cut", [](auto& b) { b.pop_back(); }, "truncated"},
      {"a byte added", [](auto& b) { b.push_back(0); }, "damaged"},
      {"a flipped bit in the generator's start", [](auto& b) { b[kReplayStartOffset + 2] ^= 0x10; },
       "checksum"},
      {"a flipped bit in the runs", [=](auto& b) { b[runsAt + 1] ^= 0x01; }, "checksum"},
      {"a wrong checksum", [](auto& b) { b.back() ^= 0xFF; }, "checksum"},
      {"format version 3", resealed([](auto& b) { b[8] = 3; }), "unknown format version 3"},
      {"format version 0", resealed([](auto& b) { b[8] = 0; }), "unknown format version 0"},
      {"rules version 9", resealed([](auto& b) { b[10] = 9; }), "rules version 9"},
      {"mode 2", resealed([](auto& b) { b[12] = 2; }), "bad mode"},
      {"negative score", resealed([=](auto& b) { PutReplay32(b, scoreAt, 0x80000000u); }),
       "absurd score"},
      {"no frames", resealed([=](auto& b) { PutReplay32(b, framesAt, 0); }), "absurd frame count"},
      {"four billion frames", resealed([=](auto& b) { PutReplay32(b, framesAt, 0xFFFFFFFFu); }),
       "absurd frame count"},
      {"more runs than frames",
       resealed([=](auto& b) { PutReplay32(b, framesAt, GetReplay32(b, runCountAt) - 1); }),
       "absurd run count"},
      {"one run too few in the header",
       resealed([=](auto& b) { PutReplay32(b, runCountAt, GetReplay32(b, runCountAt) - 1); }),
       "do not add up"},
      {"frame count off by one",
       resealed([=](auto& b) { PutReplay32(b, framesAt, GetReplay32(b, framesAt) + 1); }),
       "do not add up"},
      {"a run of no frames", resealed([=](auto& b) { b[runsAt + 1] = 0; }), "damaged run 1"},
      {"a run length with a needless zero byte", resealed([=](auto& b) {
         size_t last = runsAt + 1;  // the last byte of the first run's length
         while (b[last] & 0x80) ++last;
         b[last] |= 0x80;  // the same length, with a continuation
         b.insert(b.begin() + static_cast<long>(last) + 1, 0x00);
         PutReplay32(b, runBytesAt, static_cast<uint32_t>(b.size() - runsAt - 4));
       }),
       "damaged run 1"},
      {"a run length that never ends", resealed([=](auto& b) {
         for (size_t i = runsAt + 1; i < b.size() - 4; ++i) b[i] = 0xFF;
       }),
       "damaged run 1"},
      {"run bytes of four gigabytes",
       resealed([=](auto& b) { PutReplay32(b, runBytesAt, 0xFFFFFFF0u); }), "truncated"},
  };
  if (version == 1) {
    damages.push_back({"random position past the words", resealed([](auto& b) {
                         PutReplay32(b, kReplayStartOffset + 4 * kRandomWords, 625);
                       }),
                       "random generator"});
    damages.push_back(
        {"cut to version 2's size", [](auto& b) { b.resize(kReplayMinFixedSize); }, "truncated"});
  } else {
    // 42 good characters and then last.
    const auto ticket = [=](char last) {
      return resealed([last](auto& b) {
        for (size_t i = 0; i + 1 < kReplayTicketSize; ++i) b[kReplayTicketOffset + i] = 'A';
        b[kReplayTicketOffset + kReplayTicketSize - 1] = static_cast<uint8_t>(last);
      });
    };
    damages.push_back({"a ticket with a padding character", ticket('='), "bad ticket field"});
    damages.push_back({"a ticket of plain base64 ('+')", ticket('+'), "bad ticket field"});
    damages.push_back({"a ticket cut short by a zero byte", ticket('\0'), "bad ticket field"});
  }
  return damages;
}

}  // namespace test_support
