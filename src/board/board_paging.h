// Where a page deep in a board begins, from counts of runs by key (a block of scores, or a
// score), best key first.
#pragma once
#include <cstdint>
#include <functional>

struct PageStart {
  int64_t key = 0;   // the key of the page's first run
  int64_t skip = 0;  // runs of that key before it
};

// Reads (key, runs) pairs best key first through next (false when there are no more) until
// offset runs are passed. false when the counts hold no more than offset runs.
bool FindPageStart(const std::function<bool(int64_t& key, int64_t& runs)>& next, int64_t offset,
                   PageStart& start);
