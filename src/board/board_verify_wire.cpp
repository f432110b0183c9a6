// The verifier's messages, byte by byte.
#include "board/board_verify_wire.h"

namespace {

// Turns a VerifyResult into bytes and back, using the same 4-byte integers as the length before
// each message. The encoder appends fields in order while the decoder reads them at fixed offsets,
// so a field added or moved must change in both and in this size: 3 single bytes, four integers
// and the error's length, 23 in all.
constexpr size_t kFixedResultBytes = 3 + 4 * 4 + 4;

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  PutVerifyLength(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

void PutVerifyLength(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetVerifyLength(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

std::vector<uint8_t> EncodeVerifyResult(const VerifyResult& result) {
  std::vector<uint8_t> out;
  out.reserve(kFixedResultBytes + result.error.size());
  out.push_back(static_cast<uint8_t>(result.status));
  out.push_back(result.mode);
  out.push_back(result.reachedPlay ? 1 : 0);
  Put32(out, static_cast<uint32_t>(result.score));
  Put32(out, result.frames);
  Put32(out, static_cast<uint32_t>(result.playedScore));
  Put32(out, result.playedFrames);
  Put32(out, static_cast<uint32_t>(result.error.size()));
  out.insert(out.end(), result.error.begin(), result.error.end());
  return out;
}

bool DecodeVerifyResult(const uint8_t* data, size_t size, VerifyResult& out) {
  if (size < kFixedResultBytes) return false;
  const uint32_t errorBytes = GetVerifyLength(data + kFixedResultBytes - 4);
  // The check above keeps this subtraction from wrapping. A 30-byte message must name an error of
  // exactly 7 bytes, so neither a cut nor a trailing byte passes.
  if (size - kFixedResultBytes != errorBytes) return false;
  // Tested before the first write to out, so a refused message leaves it unchanged; kFailed must
  // stay the highest status.
  if (data[0] > static_cast<uint8_t>(VerifyStatus::kFailed) || data[2] > 1) return false;
  out.status = static_cast<VerifyStatus>(data[0]);
  out.mode = data[1];
  out.reachedPlay = data[2] != 0;
  out.score = static_cast<int32_t>(GetVerifyLength(data + 3));
  out.frames = GetVerifyLength(data + 7);
  out.playedScore = static_cast<int32_t>(GetVerifyLength(data + 11));
  out.playedFrames = GetVerifyLength(data + 15);
  out.error.assign(reinterpret_cast<const char*>(data) + kFixedResultBytes, errorBytes);
  return true;
}
