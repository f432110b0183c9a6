// Saving a file: whole-file replacement that never leaves a half-written file behind, and
// writing in place where the folder takes no new file.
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
// True when path is an existing regular file that this process may write (with at least one
// write permission bit), whether or not its folder takes a new file.
bool CanWriteFileInPlace(const std::filesystem::path& path);
// Writes bytes over the start of the existing file path and flushes it; with truncate the file
// then ends after them, else the bytes past them stay. false on failure, when the file may hold
// part of the new bytes.
bool WriteFileInPlace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                      bool truncate);

// For tests: called with the temporary file's path once it is written and flushed, before the
// rename, or with the file's own path once an in-place write has written its bytes; returning
// false makes the save fail there (as a crash or a full disk would).
using ReplaceFileHook = bool (*)(const std::filesystem::path& temporary);
void SetReplaceFileHook(ReplaceFileHook hook);
