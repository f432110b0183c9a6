// The canvas's base row routines in plain C++, for processors without SSE2 (and the web, whose
// vectors are the wide routines'): one pixel at a time, after the wide routines' part of a row.
#include <cstring>

#include "drawing/canvas_blend.h"
#include "drawing/canvas_blit_rows.h"
#include "drawing/canvas_rows.h"
#include "drawing/canvas_wide.h"

void CanvasRowCopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
  if (!mirror && srcOpaque) {
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
    return;
  }
  if (mirror) {
    for (int i = 0; i < n; ++i) dst[i] = src[-i] | kAlphaMask;
  } else {
    for (int i = 0; i < n; ++i) dst[i] = src[i] | kAlphaMask;
  }
}

void CanvasRowSubtract(uint32_t* dst, int n, uint32_t amount) {
  int i = g_canvasWide ? int(CanvasWideSubtract(dst, n, amount)) : 0;
  for (; i < n; ++i) dst[i] = SubtractPixel(dst[i], amount);
}

namespace {

// The routines the blit's loop draws with.
struct PlainRows {
  static void CopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
    CanvasRowCopyOpaque(dst, src, n, mirror, srcOpaque);
  }
  static void BlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    long long i = g_canvasWide ? CanvasWideBlendExact(dst, src, n, step) : 0;
    for (; i < n; ++i) OverUnlessClearOrOpaque<BlendPixel>(dst[i], src[i * step]);
  }
};

}  // namespace

void CanvasRowsBlit(const CanvasBlitRows& job) {
  BlitRowsWith<PlainRows>(job);
}

void CanvasRowBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  long long i = g_canvasWide ? CanvasWideBlendSampled(dst, src, n, step) : 0;
  for (; i < n; ++i) BlendSample(dst[i], src[i * step]);
}

long long CanvasRowBlendInside(uint32_t* /*row*/, long long k, long long /*end*/, long long /*uk*/,
                               long long /*vk*/, long long /*du*/, long long /*dv*/,
                               const uint32_t* /*origin*/, long long /*stride*/,
                               bool /*skipClear*/) {
  return k;
}
