// File operations for every resource read (images, sounds, music): plain files, or members
// of a resource archive standing in for a folder.
#pragma once
#include <cstdint>
#include <vector>

#include "files/file_limits.h"

// Most files open at once.
constexpr int kMaxOpenFiles = 512;

// Opens a file for reading: a handle >= 0, or -1. Only a regular file or archive member of at
// most kMaxResourceSize bytes opens (file_limits.h).
int FileOpen(const char* path);
// The same with the cap of one kind of file: larger files and members do not open.
int FileOpenCapped(const char* path, uint64_t maxSize);
// Reads up to n bytes into buffer: the number of bytes read (0 at the end).
int64_t FileRead(int file, void* buffer, int64_t n);
// Moves the read position; origin 0 from the start, 1 from the current position, 2 from the
// end. 0 or -1.
int FileSeek(int file, int64_t offset, int origin);
// The read position, or -1.
int64_t FileTell(int file);
// 1 once a read has hit the end, else 0.
int FileEof(int file);
// 1 when the handle reads a plain file, 0 for an archive member or an invalid handle.
int FileIsPlain(int file);
// Closes the file. 0 or -1.
int FileClose(int file);
// Reads a whole file of at most maxSize bytes through the operations above; false, with out
// empty, if it cannot be opened (a file that is not regular or is over the cap cannot) or gives
// fewer bytes than its size.
bool FileReadAll(const char* path, std::vector<uint8_t>& out, uint64_t maxSize);

// 1: resources are looked for in archives first; 0: plain files only.
int UseArchives(int enable);
// The archive extension, 1 to 63 characters; null, empty or longer clears it.
int SetArchiveExtension(const char* ext);
// True when the folder (relative to the current one) is there to read from: a folder, or an
// archive standing in for it or for a folder that holds it.
bool FolderFound(const char* folder);
// Closes every open file and archive (the platform calls this when it ends).
void CloseAllFiles();
