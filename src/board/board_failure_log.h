// Failures on standard error, each kind at most once a second: a repeat within the second is
// counted and said with the next line of its kind, so a flood of one failure cannot fill a disk.
#pragma once
#include <chrono>
#include <string>

// Logs "kessaria-board: what", or counts it when the same what was logged less than a second
// ago. Safe from any thread.
void LogFailure(const std::string& what);
// The same with a clock of the caller's (for tests); returns the line written, "" when counted.
std::string LogFailureAt(const std::string& what, std::chrono::steady_clock::time_point now);
