// Inside the platform: lets scripted mode see the archive settings calls, which live in the
// file operations (a library without the rest of the platform).
#pragma once
#include <string>

// Called with one log line per UseArchives/SetArchiveExtension call; nullptr: no logging.
void SetFileCallLogger(void (*logger)(const char* line));
// True while a logger is set (the caller builds its line only then).
bool FileCallsLogged();
// Hands a line to the logger, if one is set.
void LogFileCall(const std::string& line);
