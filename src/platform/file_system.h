// Inside the platform: the few file-system calls that differ between systems. Each system has
// its own unit (file_system_posix.cpp), chosen by CMake.
#pragma once
#include <cstdio>
#include <string>

// The current working directory as a full path, or "" if it cannot be read.
std::string CurrentDirectory();
// Opens a plain file for reading in binary mode; null if it cannot be opened.
std::FILE* OpenFileForReading(const char* path);
