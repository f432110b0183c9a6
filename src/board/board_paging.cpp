// A walk down the counts, one row per key.
#include "board/board_paging.h"

bool FindPageStart(const std::function<bool(int64_t& key, int64_t& runs)>& next, int64_t offset,
                   PageStart& start) {
  int64_t before = 0, key = 0, runs = 0;
  while (next(key, runs)) {
    if (before + runs > offset) {
      start.key = key;
      start.skip = offset - before;
      return true;
    }
    before += runs;
  }
  return false;
}
