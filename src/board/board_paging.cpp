// A walk down the counts, one row per distinct score.
#include "board/board_paging.h"

bool FindPageStart(const std::function<bool(int32_t& score, int64_t& runs)>& next, int64_t offset,
                   PageStart& start) {
  int64_t before = 0;
  int32_t score = 0;
  int64_t runs = 0;
  while (next(score, runs)) {
    if (before + runs > offset) {
      start.score = score;
      start.skip = offset - before;
      return true;
    }
    before += runs;
  }
  return false;
}
