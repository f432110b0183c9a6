// Row runs: transparent gaps long enough to skip, opaque stretches long enough to copy whole.
#include "drawing/canvas_runs.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KESSARIA_RUNS_SSE2 1
#endif

namespace {

// Shorter transparent gaps stay inside a mixed run; shorter opaque stretches are blended.
constexpr int kMinGap = 8;
constexpr int kMinOpaque = 16;

inline uint32_t Alpha(uint32_t pixel) {
  return pixel >> 24;
}

// The first x in [from, end) whose alpha equals `alpha` (stopAtEqual) or differs from it
// (!stopAtEqual); end if there is none.
int Skip(const uint32_t* row, int from, int end, uint32_t alpha, bool stopAtEqual) {
  int x = from;
#ifdef KESSARIA_RUNS_SSE2
  const __m128i mask = _mm_set1_epi32(int(0xFF000000u));
  const __m128i want = _mm_set1_epi32(int(alpha << 24));
  for (; x + 4 <= end; x += 4) {
    const __m128i a =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), mask);
    // One bit per byte; the four bits of a pixel are set when its alpha matches.
    const int match = _mm_movemask_epi8(_mm_cmpeq_epi32(a, want));
    const int stop = stopAtEqual ? match : ~match & 0xFFFF;
    if (stop != 0) return x + std::countr_zero(unsigned(stop)) / 4;
  }
#endif
  while (x < end && (Alpha(row[x]) == alpha) != stopAtEqual) ++x;
  return x;
}

// Splits the non-transparent stretch begin <= x < end of a row into opaque and mixed runs.
void SplitStretch(const uint32_t* row, int begin, int end, std::vector<CanvasRun>& runs) {
  int mixedFrom = begin;
  for (int x = begin; x < end;) {
    x = Skip(row, x, end, 255, true);
    if (x == end) break;
    const int stop = Skip(row, x, end, 255, false);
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
      x = Skip(row, x, width, 0, false);
      if (x == width) break;
      // A stretch ends at the first long gap or at the end of the row.
      const int begin = x;
      int end = x;
      while (x < width) {
        if (Alpha(row[x]) != 0) {
          end = x = Skip(row, x, width, 0, true);
          continue;
        }
        const int gapEnd = Skip(row, x, width, 0, false);
        const bool longGap = gapEnd - x >= kMinGap || gapEnd == width;
        x = gapEnd;
        if (longGap) break;
      }
      SplitStretch(row, begin, end, runs);
    }
    rowRuns.push_back(uint32_t(runs.size()));
  }
}
