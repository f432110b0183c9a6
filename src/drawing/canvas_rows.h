// The canvas's base row routines, which hand the leading part of a long row to the wide routines
// of canvas_wide.h when they draw. One unit per kind, chosen by the build: SSE2 on x86-64
// (canvas_rows_sse2.cpp) and plain C++ elsewhere (canvas_rows_portable.cpp); both give the same
// pixels.
#pragma once
#include <cstdint>

#include "drawing/canvas.h"

// Whether the rows use the wide routines: where the machine has them, unless CanvasUseRoutines
// says not (canvas.cpp holds it).
extern bool g_canvasWide;

// Copies n pixels with alpha forced to 255; mirror reads src backwards (src[0], src[-1], ...).
// srcOpaque: every alpha of src is already 255.
void CanvasRowCopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque);
// Subtracts amount from each byte of dst[0..n), not below 0.
void CanvasRowSubtract(uint32_t* dst, int n, uint32_t amount);
// The rows of a straight blit, clipped: row r of the picture's pixels (firstRow + r, srcWidth
// pixels a row) from column firstColumn (its last column when mirrored, read backwards) onto
// dst + r * dstStride, count pixels. With rowRuns (and runs), only the columns in a run: opaque
// runs copied, the others blended; without, every pixel blended (blend) or copied opaque.
struct CanvasBlitRows {
  uint32_t* dst = nullptr;
  long long dstStride = 0;
  const uint32_t* pixels = nullptr;  // premultiplied when blending
  long long srcWidth = 0;
  long long firstRow = 0;
  long long rows = 0;
  long long count = 0;
  long long firstColumn = 0;
  bool mirror = false;
  bool blend = false;
  bool opaque = false;  // every alpha of the picture is 255
  const CanvasRun* runs = nullptr;
  const uint32_t* rowRuns = nullptr;
};

// Draws the rows of a straight blit (canvas_blit_rows.h's loop with these routines).
void CanvasRowsBlit(const CanvasBlitRows& job);
// The rotated blit's cheap "over" (BlendSample) of premultiplied src[0], src[step], ... onto
// dst[0..n).
void CanvasRowBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step);
// The rotated blit's bilinear blend of row[k..end) in the base routines' vectors, with the
// arguments of CanvasWideBlendInside; returns the first pixel not drawn (k where the build has
// no such routine).
long long CanvasRowBlendInside(uint32_t* row, long long k, long long end, long long uk,
                               long long vk, long long du, long long dv, const uint32_t* origin,
                               long long stride, bool skipClear);
