// Reading a whole plain file into memory, for the settings, the tools and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_limits.h"

enum class ReadResult {
  kOk,
  kMissing,    // no such file
  kRefused,    // not a regular file (folder, FIFO, device, socket, loop of links) or over the cap
  kFailed,     // exists but cannot be opened (no permission, ...)
  kReadError,  // opened, but a read failed
};

// Reads the regular file at path, of at most maxSize bytes, into out (cleared first). The size
// is checked on the open file before anything is allocated; nothing is read on kRefused.
ReadResult ReadWholeFile(const char* path, std::string& out, uint64_t maxSize);
// The same, into bytes.
ReadResult ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxSize);
