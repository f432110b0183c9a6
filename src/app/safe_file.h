// Whole-file replacement that never leaves a half-written file behind.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

// True when path may be replaced: the folder is writable and, if path exists, so is the file.
// A file or folder without any write permission bit counts as read-only even for root.
bool CanReplaceFile(const std::filesystem::path& path);
// Writes bytes to a new file in path's folder, flushes it to disk and renames it over path.
// On failure path is unchanged, the temporary file is removed, and false is returned.
bool ReplaceFileSafely(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// For tests: called with the temporary file's path once it is written and flushed, before the
// rename; returning false makes the replacement fail there (as a crash or full disk would).
using ReplaceFileHook = bool (*)(const std::filesystem::path& temporary);
void SetReplaceFileHook(ReplaceFileHook hook);
