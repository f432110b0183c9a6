// SHA-256 through OpenSSL's digest, of bytes or of a game's canonical form.
//
// The canonical form of a game, all numbers little-endian:
//
//   8 bytes       "KSGAMEID"
//   2 bytes       layout version: 1
//   2 bytes       rules version (kReplayRulesVersion)
//   1 byte each   mode, pause flag, the input sample before frame 0, 0
//   624 x 4 bytes the generator's next 624 words, in the order it will draw them
//   4 bytes       frame count F
//   4 bytes       run count R of the merged runs
//   R x 5 bytes   each merged run: its input byte, its length in frames (4 bytes)
//
// A replay may write its generator at any index of its 624 words. MT19937 draws the words from
// that index on, then renews all 624 from the old ones in place and draws from 0. The words
// from the index to the end, followed by as many renewed words as the index counts, are
// exactly the next 624 words drawn; the draws after them follow from these alone. Two states
// give the same draws forever if and only if these words are equal, so they are the form
// written (an index of 624 is the renewed words from 0; words below the index, already
// drawn, count only as far as they shape the renewed ones). Merged runs: adjacent runs with
// the same input byte are one, so the runs hold no two neighbours alike and add up to F.
#include "board/board_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay/replay_format.h"

namespace {

constexpr uint8_t kTag[8] = {'K', 'S', 'G', 'A', 'M', 'E', 'I', 'D'};
constexpr uint16_t kLayoutVersion = 1;

// MT19937's renewal of its 624 words, as the game's generator does it (in place, in order).
void Renew(uint32_t (&w)[kRandomWords]) {
  constexpr int kShift = 397;
  for (int i = 0; i < kRandomWords; ++i) {
    const uint32_t y = (w[i] & 0x80000000u) | (w[(i + 1) % kRandomWords] & 0x7fffffffu);
    w[i] = w[(i + kShift) % kRandomWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
  }
}

// Bytes fed to a SHA-256 digest through a small buffer.
class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) Fail();
    buffer_.reserve(kBuffer);
  }
  void Put8(uint8_t v) {
    buffer_.push_back(v);
    if (buffer_.size() >= kBuffer) Flush();
  }
  void Put16(uint16_t v) {
    Put8(static_cast<uint8_t>(v));
    Put8(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Put8(static_cast<uint8_t>(v >> (8 * i)));
  }
  ReplayHash Finish() {
    Flush();
    ReplayHash hash{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), hash.data(), &length) != 1 || length != hash.size()) {
      Fail();
    }
    return hash;
  }

 private:
  static constexpr size_t kBuffer = 4096;
  [[noreturn]] static void Fail() { throw std::runtime_error("SHA-256 failed"); }
  void Flush() {
    if (!buffer_.empty() && EVP_DigestUpdate(ctx_.get(), buffer_.data(), buffer_.size()) != 1) {
      Fail();
    }
    buffer_.clear();
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

// Fingerprints a byte buffer; a failed digest or a length other than 32 throws, so a half-filled
// hash is never returned.
ReplayHash HashReplay(const uint8_t* data, size_t size) {
  ReplayHash hash{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, hash.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != hash.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  return hash;
}

ReplayHash HashGame(const Replay& replay) {
  Digest d;
  for (uint8_t c : kTag) d.Put8(c);
  d.Put16(kLayoutVersion);
  d.Put16(kReplayRulesVersion);
  d.Put8(replay.start.mode);
  d.Put8(replay.start.paused);
  d.Put8(replay.start.inputBefore);
  d.Put8(0);
  // The generator treats an index past 624 as 624.
  const RandomState& random = replay.start.random;
  const uint32_t next = random.next < kRandomWords ? random.next : kRandomWords;
  for (uint32_t i = next; i < kRandomWords; ++i) d.Put32(random.words[i]);
  if (next > 0) {
    uint32_t renewed[kRandomWords];
    std::copy(std::begin(random.words), std::end(random.words), renewed);
    Renew(renewed);
    for (uint32_t i = 0; i < next; ++i) d.Put32(renewed[i]);
  }
  // Two walks through the input: the merged runs counted, then written.
  auto merged = [&replay](auto&& run) {
    ReplayCursor cursor(replay);
    uint8_t last = 0, input = 0;
    uint32_t length = 0;
    while (cursor.Next(input)) {
      if (length > 0 && input != last) {
        run(last, length);
        length = 0;
      }
      last = input;
      ++length;
    }
    if (length > 0) run(last, length);
  };
  uint32_t frames = 0, runs = 0;
  merged([&](uint8_t, uint32_t length) {
    frames += length;
    ++runs;
  });
  d.Put32(frames);
  d.Put32(runs);
  merged([&](uint8_t input, uint32_t length) {
    d.Put8(input);
    d.Put32(length);
  });
  return d.Finish();
}

bool HashGameFile(const uint8_t* data, size_t size, ReplayHash& hash) {
  Replay replay;
  std::string error;
  if (!ReadReplay(data, size, replay, error)) return false;
  hash = HashGame(replay);
  return true;
}
