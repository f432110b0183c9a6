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
  const bool useRuns = blend && !src.opaque && src.rowRuns != nullptr;
  // The source columns read, lowest first, and where column c lands relative to dx.begin.
  const long long lowColumn = mirror ? firstColumn - count + 1 : firstColumn;
  if (!mirror && src.opaque && count == dst.stride && count == src.width) {
    // Whole rows of an opaque picture onto whole rows (a full-screen background): one copy.
    std::memcpy(dst.pixels + dy.begin * dst.stride,
                pixels + (sy.begin + dy.begin - top) * src.width,
                size_t(dy.end - dy.begin) * size_t(count) * sizeof(uint32_t));
    return;
  }
  for (long long row = dy.begin; row < dy.end; ++row) {
    long long srcRow = sy.begin + (row - top);
    uint32_t* d = dst.pixels + row * dst.stride + dx.begin;
    if (useRuns) {
      const uint32_t* line = pixels + srcRow * src.width;
      const CanvasRun* run = src.runs + src.rowRuns[srcRow];
      const CanvasRun* last = src.runs + src.rowRuns[srcRow + 1];
      // A region of a sheet of pictures: the runs of the pictures to its left end before it.
      while (run != last && run->end <= lowColumn) ++run;
      for (; run != last && run->begin < lowColumn + count; ++run) {
        const long long a = std::max<long long>(run->begin, lowColumn);
        const long long b = std::min<long long>(run->end, lowColumn + count);
        if (a >= b) continue;
        const int n = int(b - a);
        if (mirror) {
          uint32_t* at = d + (firstColumn - (b - 1));
          if (run->opaque) {
            CanvasRowCopyOpaque(at, line + b - 1, n, true, true);
          } else {
            CanvasRowBlendExact(at, line + b - 1, n, -1);
          }
        } else if (run->opaque) {
          std::memcpy(d + (a - firstColumn), line + a, size_t(n) * sizeof(uint32_t));
        } else {
          CanvasRowBlendExact(d + (a - firstColumn), line + a, n, 1);
        }
      }
      continue;
    }
    const uint32_t* s = pixels + srcRow * src.width + firstColumn;
    if (blend && !src.opaque) {
      CanvasRowBlendExact(d, s, count, mirror ? -1 : 1);
    } else {
      CanvasRowCopyOpaque(d, s, count, mirror, src.opaque);
    }
  }
}

bool CanvasUseRoutines(CanvasRoutines routines) {
  g_canvasWide = routines == CanvasRoutines::kWidest && CanvasWideSupported();
  return g_canvasWide;
}
