// Row runs: transparent gaps long enough to skip, opaque stretches long enough to copy whole.
#include "drawing/canvas_runs.h"

#include <cstddef>

namespace {

// Shorter transparent gaps stay inside a mixed run; shorter opaque stretches are blended.
constexpr int kMinGap = 8;
constexpr int kMinOpaque = 16;

inline uint32_t Alpha(uint32_t pixel) {
  return pixel >> 24;
}

// Splits the non-transparent stretch begin <= x < end of a row into opaque and mixed runs.
void SplitStretch(const uint32_t* row, int begin, int end, std::vector<CanvasRun>& runs) {
  int mixedFrom = begin;
  for (int x = begin; x < end;) {
    if (Alpha(row[x]) != 255) {
      ++x;
      continue;
    }
    int stop = x;
    while (stop < end && Alpha(row[stop]) == 255) ++stop;
    if (stop - x >= kMinOpaque) {
      if (mixedFrom < x) runs.push_back(CanvasRun{mixedFrom, x, false});
      runs.push_back(CanvasRun{x, stop, true});
      mixedFrom = stop;
    }
    x = stop;
  }
  if (mixedFrom < end) runs.push_back(CanvasRun{mixedFrom, end, false});
}

}  // namespace

void CanvasFindRuns(const uint32_t* pixels, int width, int height, std::vector<CanvasRun>& runs,
                    std::vector<uint32_t>& rowRuns) {
  runs.clear();
  rowRuns.assign(1, 0);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    int x = 0;
    while (x < width) {
      while (x < width && Alpha(row[x]) == 0) ++x;
      if (x == width) break;
      // A stretch ends at the first long gap or at the end of the row.
      const int begin = x;
      int end = x;
      while (x < width) {
        if (Alpha(row[x]) != 0) {
          end = ++x;
          continue;
        }
        int gapEnd = x;
        while (gapEnd < width && Alpha(row[gapEnd]) == 0) ++gapEnd;
        const bool longGap = gapEnd - x >= kMinGap || gapEnd == width;
        x = gapEnd;
        if (longGap) break;
      }
      SplitStretch(row, begin, end, runs);
    }
    rowRuns.push_back(uint32_t(runs.size()));
  }
}
