// hisc.sav: the best score of each game mode.
#pragma once
#include <cstdint>

// Fills both entries from hisc.sav and returns true; otherwise returns false and leaves
// record untouched (a damaged file is reported in a message box and deleted).
bool LoadHiscore(int32_t record[2]);
// Writes both entries; true on success. A failed write is reported and the old file kept.
bool SaveHiscore(const int32_t record[2]);
