// Inside the platform: lets scripted mode see the archive settings calls, which live in the
// file layer (a library without the rest of the platform).
#pragma once

// Called with one log line per UseArchives/SetArchiveExtension call; nullptr: no logging.
void SetFileCallLogger(void (*logger)(const char* line));
