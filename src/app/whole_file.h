// Reading a whole plain file into memory, for the settings, the tools and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ReadResult { kOk, kMissing, kFailed };

// Reads the file at path into out (cleared first): kOk, kMissing when there is no such file,
// kFailed when it cannot be opened or a read fails.
ReadResult ReadWholeFile(const char* path, std::string& out);
// The same, into bytes.
ReadResult ReadWholeFile(const char* path, std::vector<uint8_t>& out);
