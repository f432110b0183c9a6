// Where a page deep in a board begins, from the number of runs of each score.
#pragma once
#include <cstdint>
#include <functional>

struct PageStart {
  int32_t score = 0;  // the score of the page's first run
  int64_t skip = 0;   // runs of that score before it
};

// Reads (score, runs) pairs best score first through next (false when there are no more) until
// offset runs are passed. false when the board has no more than offset runs.
bool FindPageStart(const std::function<bool(int32_t& score, int64_t& runs)>& next, int64_t offset,
                   PageStart& start);
