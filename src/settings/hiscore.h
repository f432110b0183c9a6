// hisc.sav: the best score of each game mode.
#pragma once
#include <cstdint>

// Fills both entries from hisc.sav and returns true; otherwise returns false and leaves
// record untouched (a damaged file is reported in a message box and deleted; one that is no
// regular file or is over kMaxHiscoreSize is left alone without a message).
bool LoadHiscore(int32_t record[2]);
// Writes both entries, each raised to the one the file holds now if that is higher (another copy
// of the game may have saved since); true on success. The file is replaced whole where its folder
// allows, else the record is written over its first 15 bytes. A file that cannot be written fails
// silently; a failed write is reported (a failed replacement keeps the old file whole). After a
// load that left the file alone, nothing is written and standard error says so once.
bool SaveHiscore(const int32_t record[2]);
