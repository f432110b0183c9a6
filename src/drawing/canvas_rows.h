// The canvas's base row routines, which hand the leading part of a long row to the wide routines
// of canvas_wide.h when they draw. One unit per kind, chosen by the build: SSE2 on x86-64
// (canvas_rows_sse2.cpp) and plain C++ elsewhere (canvas_rows_portable.cpp); both give the same
// pixels.
#pragma once
#include <cstdint>

// Whether the rows use the wide routines: where the machine has them, unless CanvasUseRoutines
// says not (canvas.cpp holds it).
extern bool g_canvasWide;

// Copies n pixels with alpha forced to 255; mirror reads src backwards (src[0], src[-1], ...).
// srcOpaque: every alpha of src is already 255.
void CanvasRowCopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque);
// Subtracts amount from each byte of dst[0..n), not below 0.
void CanvasRowSubtract(uint32_t* dst, int n, uint32_t amount);
// Exact "over" (BlendPixel) of premultiplied src[0], src[step], ... onto dst[0..n).
void CanvasRowBlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step);
// The same with the rotated blit's cheap "over" (BlendSample).
void CanvasRowBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step);
// The rotated blit's bilinear blend of row[k..end) in the base routines' vectors, with the
// arguments of CanvasWideBlendInside; returns the first pixel not drawn (k where the build has
// no such routine).
long long CanvasRowBlendInside(uint32_t* row, long long k, long long end, long long uk,
                               long long vk, long long du, long long dv, const uint32_t* origin,
                               long long stride, bool skipClear);
