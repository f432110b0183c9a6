// File operations for every resource read (images, sounds, music): plain files, or members
// of a resource archive standing in for a folder.
#pragma once
#include <cstdint>
#include <vector>

// Most files open at once.
constexpr int kMaxOpenFiles = 512;

// Opens a file for reading: a handle >= 0, or -1.
int FileOpen(const char* path);
// Reads up to n bytes into buffer: the number of bytes read (0 at the end).
int64_t FileRead(int file, void* buffer, int64_t n);
// Moves the read position; origin 0 from the start, 1 from the current position, 2 from the
// end. 0 or -1.
int FileSeek(int file, int64_t offset, int origin);
// The read position, or -1.
int64_t FileTell(int file);
// 1 once a read has hit the end, else 0.
int FileEof(int file);
// Closes the file. 0 or -1.
int FileClose(int file);
// Reads a whole file through the operations above; false if it cannot be opened or read.
bool FileReadAll(const char* path, std::vector<uint8_t>& out);

// 1: resources are looked for in archives first; 0: plain files only.
int UseArchives(int enable);
// The archive extension, 1 to 63 characters; null, empty or longer clears it.
int SetArchiveExtension(const char* ext);
// Closes every open file and archive (the platform calls this when it ends).
void CloseAllFiles();
