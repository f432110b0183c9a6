// The straight blit's loop over its rows and their runs, written once and compiled into each
// unit of base row routines (canvas_rows_sse2.cpp, canvas_rows_portable.cpp) with its own
// routines, so that a row's blend is inlined where the loop runs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drawing/canvas.h"
#include "drawing/canvas_rows.h"

// Draws the rows of job with Rows's routines: static CopyOpaque (as CanvasRowCopyOpaque) and
// BlendExact (dst, src, n, step: the exact "over" of src[0], src[step], ... onto dst[0..n)).
template <class Rows>
[[gnu::always_inline]] inline void BlitRowsWith(const CanvasBlitRows& job) {
  const long long count = job.count;
  const long long lowColumn = job.mirror ? job.firstColumn - count + 1 : job.firstColumn;
  for (long long r = 0; r < job.rows; ++r) {
    const long long srcRow = job.firstRow + r;
    const uint32_t* line = job.pixels + srcRow * job.srcWidth;
    uint32_t* d = job.dst + r * job.dstStride;
    if (job.rowRuns == nullptr) {
      const uint32_t* s = line + job.firstColumn;
      if (job.blend) {
        Rows::BlendExact(d, s, count, job.mirror ? -1 : 1);
      } else {
        Rows::CopyOpaque(d, s, int(count), job.mirror, job.opaque);
      }
      continue;
    }
    const CanvasRun* run = job.runs + job.rowRuns[srcRow];
    const CanvasRun* last = job.runs + job.rowRuns[srcRow + 1];
    // A region of a sheet of pictures: the runs of the pictures to its left end before it.
    while (run != last && run->end <= lowColumn) ++run;
    for (; run != last && run->begin < lowColumn + count; ++run) {
      const long long a = std::max<long long>(run->begin, lowColumn);
      const long long b = std::min<long long>(run->end, lowColumn + count);
      if (a >= b) continue;
      const int n = int(b - a);
      if (job.mirror) {
        uint32_t* at = d + (job.firstColumn - (b - 1));
        if (run->opaque) {
          Rows::CopyOpaque(at, line + b - 1, n, true, true);
        } else {
          Rows::BlendExact(at, line + b - 1, n, -1);
        }
      } else if (run->opaque) {
        std::memcpy(d + (a - job.firstColumn), line + a, size_t(n) * sizeof(uint32_t));
      } else {
        Rows::BlendExact(d + (a - job.firstColumn), line + a, n, 1);
      }
    }
  }
}
