// The canvas: fills, the subtractive fill and the straight blit, clipped, drawn with the row
// routines of canvas_rows.h; the rotated blit is canvas_rotated.cpp's.
#include "drawing/canvas.h"

#include <algorithm>
#include <cstring>

#include "drawing/canvas_blend.h"
#include "drawing/canvas_rows.h"
#include "drawing/canvas_wide.h"

// A drawing before this is set (by another unit's static set-up) gets the base routines.
bool g_canvasWide = CanvasWideSupported();

namespace {

// A half-open span, clipped.
struct Span {
  long long begin, end;
  bool Empty() const { return begin >= end; }
};

Span Clip(long long begin, long long end, long long lo, long long hi) {
  return Span{std::max(begin, lo), std::min(end, hi)};
}

}  // namespace

uint32_t PremultiplyPixel(uint32_t straight) {
  uint32_t a = straight >> 24;
  if (a == 255) return straight;
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= Div255(((straight >> shift) & 0xFF) * a) << shift;
  return out;
}

void CanvasFill(const Canvas& dst, int x1, int y1, int x2, int y2, uint32_t colour) {
  Span xs = Clip(x1, x2, 0, dst.width);
  Span ys = Clip(y1, y2, 0, dst.height);
  if (xs.Empty() || ys.Empty()) return;
  for (long long y = ys.begin; y < ys.end; ++y) {
    std::fill_n(dst.pixels + y * dst.stride + xs.begin, xs.end - xs.begin, colour);
  }
}

void CanvasSubtractFill(const Canvas& dst, int x1, int y1, int x2, int y2, uint32_t colour,
                        int strength) {
  strength = std::clamp(strength, 0, 255);
  uint32_t amount = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    amount |= (((colour >> shift) & 0xFF) * uint32_t(strength) / 255) << shift;
  }
  if (amount == 0) return;
  Span xs = Clip(x1, x2, 0, dst.width);
  Span ys = Clip(y1, y2, 0, dst.height);
  if (xs.Empty() || ys.Empty()) return;
  for (long long y = ys.begin; y < ys.end; ++y) {
    CanvasRowSubtract(dst.pixels + y * dst.stride + xs.begin, int(xs.end - xs.begin), amount);
  }
}

void CanvasBlit(const Canvas& dst, int x, int y, const CanvasImage& src, CanvasRect region,
                bool blend, bool mirror) {
  if (region.w <= 0 || region.h <= 0 || src.pixels == nullptr) return;
  // The part of the region that lies on the image.
  Span sx = Clip(region.x, (long long)region.x + region.w, 0, src.width);
  Span sy = Clip(region.y, (long long)region.y + region.h, 0, src.height);
  if (sx.Empty() || sy.Empty()) return;
  // Where that part lands: mirrored, the right edge of the region comes first.
  long long n = sx.end - sx.begin;
  long long left = mirror ? (long long)x + region.x + region.w - sx.end : x + sx.begin - region.x;
  long long top = (long long)y + sy.begin - region.y;
  Span dx = Clip(left, left + n, 0, dst.width);
  Span dy = Clip(top, top + (sy.end - sy.begin), 0, dst.height);
  if (dx.Empty() || dy.Empty()) return;
  long long skip = dx.begin - left;
  long long firstColumn = mirror ? sx.end - 1 - skip : sx.begin + skip;
  int count = int(dx.end - dx.begin);
  const uint32_t* pixels = blend ? src.premultiplied : src.pixels;
  const long long firstRow = sy.begin + dy.begin - top;
  if (!mirror && src.opaque && count == dst.stride && count == src.width) {
    // Whole rows of an opaque picture onto whole rows (a full-screen background): one copy.
    std::memcpy(dst.pixels + dy.begin * dst.stride, pixels + firstRow * src.width,
                size_t(dy.end - dy.begin) * size_t(count) * sizeof(uint32_t));
    return;
  }
  CanvasBlitRows job;
  job.dst = dst.pixels + dy.begin * dst.stride + dx.begin;
  job.dstStride = dst.stride;
  job.pixels = pixels;
  job.srcWidth = src.width;
  job.firstRow = firstRow;
  job.rows = dy.end - dy.begin;
  job.count = count;
  job.firstColumn = firstColumn;
  job.mirror = mirror;
  job.blend = blend && !src.opaque;
  job.opaque = src.opaque;
  if (job.blend && src.rowRuns != nullptr) {
    job.runs = src.runs;
    job.rowRuns = src.rowRuns;
  }
  CanvasRowsBlit(job);
}

bool CanvasUseRoutines(CanvasRoutines routines) {
  g_canvasWide = routines == CanvasRoutines::kWidest && CanvasWideSupported();
  return g_canvasWide;
}
