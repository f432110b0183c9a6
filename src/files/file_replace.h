// Inside the platform: the system calls of saving a file. Each system has its own unit
// (file_replace_posix.cpp, file_replace_windows.cpp), chosen by CMake. Paths are UTF-8.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

// Called with a file's path where a failure would hurt most; returning false fails the save.
using FileStepCheck = bool (*)(const std::filesystem::path& file);

// True when the file or folder path exists and this process may write it; one marked
// read-only (no write permission bit; the read-only attribute) counts as not writable, even
// for root or an administrator.
bool SystemCanWrite(const std::filesystem::path& path);
// Writes bytes to a new temporary file in target's folder, flushes it to disk, calls check
// (unless null), then moves it over target in one step, keeping target's permissions. On
// failure target is unchanged, the temporary file is removed, and false is returned.
bool SystemReplaceFile(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                       FileStepCheck check);
// Writes bytes over the start of the existing regular file target (never creating one), cuts
// it after them when truncate is set, calls check (unless null) and flushes it. false on failure.
bool SystemWriteInPlace(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                        bool truncate, FileStepCheck check);
