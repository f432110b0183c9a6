// Inside the platform: the few file-system calls that differ between systems. Each system has
// its own unit (file_system_posix.cpp, file_system_windows.cpp), chosen by CMake.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The current working directory as a full path (UTF-8), or "" if it cannot be read.
std::string CurrentDirectory();

// How an attempt to open a file for reading ended.
enum class OpenOutcome {
  kOpened,
  kMissing,     // no such file (or a folder on the way is missing)
  kNotRegular,  // a folder, FIFO, device, socket, or a loop of links: never read
  kTooLarge,    // a regular file over the caller's cap: never read
  kFailed,      // exists but cannot be opened (no permission, ...)
};

// A file open for reading. value's meaning belongs to the system's unit; size is the file's
// size when it was opened, and no read goes past it.
struct ReadHandle {
  intptr_t value = -1;
  uint64_t size = 0;
};

// Opens path for reading without blocking, then checks on the open handle that it is a regular
// file of at most maxSize bytes; out is set only when the result is kOpened.
OpenOutcome OpenRegularFile(const char* path, uint64_t maxSize, ReadHandle& out);
// Reads up to n bytes at offset (never past the size at opening): bytes read, 0 at the end,
// -1 on an error.
int64_t ReadFileAt(const ReadHandle& file, uint64_t offset, void* buffer, uint64_t n);
// Closes the file and empties the handle; an empty handle is left alone.
void CloseReadHandle(ReadHandle& file);
// Creates a new file for writing in binary mode; null if it exists already or cannot be made.
std::FILE* CreateNewFile(const char* path);
// The line break a new text file gets on this system: "\r\n" on Windows, else "\n".
const char* SystemLineBreak();
// Makes standard output carry bytes as they are (Windows would turn "\n" into "\r\n").
void UseBinaryStandardOutput();
