// Portable helpers for the tests: environment variables and fresh temporary folders.
#pragma once
#include <filesystem>
#include <string>

// Sets an environment variable; keeps an existing value unless overwrite is true.
void SetTestEnv(const char* name, const char* value, bool overwrite);
// Makes a new, empty folder in the system's temporary folder whose name starts with stem.
std::filesystem::path MakeTempFolder(const std::string& stem);

// The line break the game gives a new text file on this system, and whether a folder's
// permission bits can keep files out of it (a Windows folder's read-only flag does not).
#ifdef _WIN32
inline constexpr const char* kSystemLineBreak = "\r\n";
inline constexpr bool kFolderPermissions = false;
#else
inline constexpr const char* kSystemLineBreak = "\n";
inline constexpr bool kFolderPermissions = true;
#endif
