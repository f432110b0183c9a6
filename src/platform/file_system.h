// Inside the platform: the few file-system calls that differ between systems. Each system has
// its own unit (file_system_posix.cpp, file_system_windows.cpp), chosen by CMake.
#pragma once
#include <cstdio>
#include <string>

// The current working directory as a full path (UTF-8), or "" if it cannot be read.
std::string CurrentDirectory();
// Opens a plain file (UTF-8 path) for reading in binary mode; null if it cannot be opened.
std::FILE* OpenFileForReading(const char* path);
// The line break a new text file gets on this system: "\r\n" on Windows, else "\n".
const char* SystemLineBreak();
