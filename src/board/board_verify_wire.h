// The messages between the server and its verifier processes: each a 4-byte little-endian
// length and then its bytes; a job's bytes are the replay, a result's a fixed layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board_verify.h"

// The length before each message.
constexpr size_t kVerifyLengthBytes = 4;
// The largest result message; a longer one is the sign of a broken worker.
constexpr size_t kMaxVerifyResultBytes = 64 * 1024;

// Writes value as 4 little-endian bytes at out.
void PutVerifyLength(uint8_t* out, uint32_t value);
// Reads 4 little-endian bytes at in.
uint32_t GetVerifyLength(const uint8_t* in);

// A result as its message's bytes: status, mode and reachedPlay one byte each; score, frames,
// playedScore and playedFrames 4 bytes each; the error's length in 4 bytes, then the error.
// Integers little-endian.
std::vector<uint8_t> EncodeVerifyResult(const VerifyResult& result);
// Reads a result's message; false when the bytes are not one (size or status out of range).
bool DecodeVerifyResult(const uint8_t* data, size_t size, VerifyResult& out);
