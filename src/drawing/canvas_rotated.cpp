// The rotated blit: a region scaled and turned about its centre with bilinear sampling, its
// shortcuts (rows on texel centres read straight, pixels out of reach of the visible texels
// passed over) and the plain sampler they are checked against.
#include <algorithm>
#include <cmath>

#include "drawing/canvas.h"
#include "drawing/canvas_blend.h"
#include "drawing/canvas_rows.h"
#include "drawing/canvas_wide.h"

namespace {

// std::llround (halves away from zero) without a library call where |x| < 2^62: x less its
// integer part is exact.
inline long long RoundToInteger(double x) {
  if (!(std::abs(x) < 0x1p62)) return std::llround(x);
  const long long whole = (long long)x;
  const double rest = x - double(whole);
  return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

inline long long FloorDiv(long long a, long long b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Steps k with begin <= k < end.
struct StepRange {
  long long begin, end;
};

StepRange Intersect(StepRange a, StepRange b) {
  StepRange r{std::max(a.begin, b.begin), std::min(a.end, b.end)};
  if (r.end < r.begin) r.end = r.begin;
  return r;
}

// The steps k in [0, n) with lo <= start + k * step <= hi, in exact integer arithmetic.
StepRange StepsWithin(long long start, long long step, long long lo, long long hi, long long n) {
  if (step < 0) return StepsWithin(-start, -step, -hi, -lo, n);
  if (step == 0) return lo <= start && start <= hi ? StepRange{0, n} : StepRange{0, 0};
  long long first = -FloorDiv(start - lo, step);  // ceil((lo - start) / step)
  long long last = FloorDiv(hi - start, step);
  StepRange r{std::max(first, 0LL), std::min(last + 1, n)};
  if (r.end < r.begin) r.end = r.begin;
  return r;
}

// The texels a rotated blit reads: the region's part of the image.
struct TexelWindow {
  const uint32_t* origin = nullptr;  // texel (0, 0) of the region
  long long stride = 0;
  long long x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // texels x0 <= x < x1, y0 <= y < y1 exist

  // Texel columns, rows and the stride fit the 16-bit halves of the vector routines' lanes.
  bool FitsLanes() const {
    constexpr long long kLimit = 32767;
    return stride <= kLimit && x1 <= kLimit && y1 <= kLimit;
  }
  // All four texels lie in the window.
  uint32_t SampleInside(long long u, long long v) const {
    const uint32_t* p = origin + (v >> 16) * stride + (u >> 16);
    return Bilinear(p[0], p[1], p[stride], p[stride + 1], uint32_t(u >> 8) & 0xFF,
                    uint32_t(v >> 8) & 0xFF);
  }
  // Texels outside the window count as transparent.
  uint32_t SampleBordered(long long u, long long v) const {
    const long long tx = u >> 16, ty = v >> 16;
    auto at = [&](long long x, long long y) -> uint32_t {
      return x < x0 || x >= x1 || y < y0 || y >= y1 ? 0u : origin[y * stride + x];
    };
    const uint32_t t00 = at(tx, ty), t10 = at(tx + 1, ty), t01 = at(tx, ty + 1);
    const uint32_t t11 = at(tx + 1, ty + 1);
    if ((t00 | t10 | t01 | t11) == 0) return 0;
    return Bilinear(t00, t10, t01, t11, uint32_t(u >> 8) & 0xFF, uint32_t(v >> 8) & 0xFF);
  }
  // Texels outside the window repeat the nearest edge.
  uint32_t SampleClamped(long long u, long long v) const {
    const long long tx = u >> 16, ty = v >> 16;
    const long long xa = std::clamp(tx, x0, x1 - 1), xb = std::clamp(tx + 1, x0, x1 - 1);
    const uint32_t* ra = origin + std::clamp(ty, y0, y1 - 1) * stride;
    const uint32_t* rb = origin + std::clamp(ty + 1, y0, y1 - 1) * stride;
    return Bilinear(ra[xa], ra[xb], rb[xa], rb[xb], uint32_t(u >> 8) & 0xFF,
                    uint32_t(v >> 8) & 0xFF);
  }
};

// One row of a rotated blit whose every sample falls on a texel centre (u0, v0 and both steps
// whole texels): bilinear sampling then returns that texel alone, so the texels are read
// directly, with the results of the sampling loops. Texels outside the window count as
// transparent, which a blend leaves alone.
void TexelRow(uint32_t* row, const TexelWindow& win, long long u0, long long v0, long long duDx,
              long long dvDx, long long n, bool blend) {
  constexpr long long kUnit = 1LL << 16;
  // Blending reads the texels that lie in the window; an opaque copy the pixels whose centre
  // does, which for whole texels are the same ones.
  const StepRange inside = Intersect(StepsWithin(u0, duDx, win.x0 * kUnit, win.x1 * kUnit - 1, n),
                                     StepsWithin(v0, dvDx, win.y0 * kUnit, win.y1 * kUnit - 1, n));
  if (inside.begin >= inside.end) return;
  const long long su = duDx >> 16, sv = dvDx >> 16;
  const long long k0 = inside.begin, count = inside.end - inside.begin;
  const uint32_t* first = win.origin + ((v0 >> 16) + k0 * sv) * win.stride + (u0 >> 16) + k0 * su;
  uint32_t* out = row + k0;
  const long long step = sv * win.stride + su;
  if (blend) {
    CanvasRowBlendSampled(out, first, count, step);
  } else if (step == 1 || step == -1) {
    CanvasRowCopyOpaque(out, first, int(count), step < 0, false);
  } else {
    const uint32_t* texel = first;
    for (long long k = 0; k < count; ++k, texel += step) out[k] = *texel | kAlphaMask;
  }
}

// How far from the region's centre ((w - 1) / 2, (h - 1) / 2 in texels) the farthest texel of
// the window that is not fully transparent lies, by the row runs; negative when there is none.
double VisibleReach(const CanvasImage& src, CanvasRect region, const TexelWindow& win) {
  const double cu = (region.w - 1) / 2.0, cv = (region.h - 1) / 2.0;
  double farthest = -1;  // squared
  for (long long y = win.y0; y < win.y1; ++y) {
    const long long imageRow = region.y + y;
    const CanvasRun* run = src.runs + src.rowRuns[imageRow];
    const CanvasRun* last = src.runs + src.rowRuns[imageRow + 1];
    long long first = win.x1, final = win.x0 - 1;  // local columns of the row's outer texels
    for (; run != last; ++run) {
      const long long a = std::max<long long>(run->begin - region.x, win.x0);
      const long long b = std::min<long long>(run->end - region.x, win.x1);
      if (a >= b) continue;
      first = std::min(first, a);
      final = std::max(final, b - 1);
    }
    if (first > final) continue;
    const double dx = std::max(std::abs(first - cu), std::abs(final - cu));
    const double dy = y - cv;
    farthest = std::max(farthest, dx * dx + dy * dy);
  }
  return farthest < 0 ? -1 : std::sqrt(farthest);
}

// The steps k in [0, n) whose sample position (u0, v0) + k (du, dv), in 16.16 texels, lies
// within reach of (cu, cv), widened by one step at each end for rounding. Positions or steps
// too large to solve for precisely give every step.
StepRange StepsNear(long long u0, long long v0, long long du, long long dv, double cu, double cv,
                    double reach, long long n) {
  constexpr double kOne = 65536.0;
  const double pu = u0 / kOne - cu, pv = v0 / kOne - cv;
  const double su = du / kOne, sv = dv / kOne;
  constexpr double kLarge = 1e6;
  if (std::abs(pu) + std::abs(pv) > kLarge || std::abs(su) + std::abs(sv) > kLarge) {
    return StepRange{0, n};
  }
  // |p + k s|^2 < reach^2: a k^2 + 2 b k + c < 0.
  const double a = su * su + sv * sv;
  const double b = pu * su + pv * sv;
  const double c = pu * pu + pv * pv - reach * reach;
  if (a == 0) return StepRange{0, n};
  const double disc = b * b - a * c;
  if (disc < 0) return StepRange{0, 0};
  const double root = std::sqrt(disc);
  const double k1 = std::clamp((-b - root) / a, -2.0, double(n) + 2);
  const double k2 = std::clamp((-b + root) / a, -2.0, double(n) + 2);
  StepRange r{std::max(0LL, (long long)std::floor(k1) - 1),
              std::min(n, (long long)std::floor(k2) + 2)};
  if (r.end < r.begin) r.end = r.begin;
  return r;
}

// The rotated blit. With shortcuts, rows that fall on texel centres read the texels directly,
// and a blend visits only the pixels that can see a texel that is not fully transparent.
template <bool kShortcuts>
void BlitRotated(const Canvas& dst, double cx, double cy, const CanvasImage& src, CanvasRect region,
                 double scale, double angle, bool blend, bool mirror) {
  if (region.w <= 0 || region.h <= 0 || src.pixels == nullptr) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(scale) || !std::isfinite(angle) ||
      scale < 1e-9) {
    return;
  }
  // Texels of the region (local coordinates) that lie on the image.
  TexelWindow win;
  win.x0 = std::max(0LL, -(long long)region.x);
  win.x1 = std::min<long long>(region.w, (long long)src.width - region.x);
  win.y0 = std::max(0LL, -(long long)region.y);
  win.y1 = std::min<long long>(region.h, (long long)src.height - region.y);
  if (win.x0 >= win.x1 || win.y0 >= win.y1) return;
  win.stride = src.width;
  win.origin =
      (blend ? src.premultiplied : src.pixels) + (long long)region.y * src.width + region.x;
  // A blended sample reads texels less than 1.5 texels from its position, so a pixel whose
  // sample lies farther than that from every visible texel is left as it is.
  const bool nearOnly = kShortcuts && blend && !src.opaque && src.rowRuns != nullptr;
  double near = 0;
  if (nearOnly) {
    const double reach = VisibleReach(src, region, win);
    if (reach < 0) return;
    near = reach + 1.5;
  }

  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double halfW = region.w * scale / 2;
  const double halfH = region.h * scale / 2;
  // Bounding box on screen, one pixel wider for the smoothed edge.
  const double ex = std::abs(c) * halfW + std::abs(s) * halfH + 1;
  const double ey = std::abs(s) * halfW + std::abs(c) * halfH + 1;
  const long long bx0 = (long long)std::clamp(std::floor(cx - ex), 0.0, double(dst.width));
  const long long bx1 = (long long)std::clamp(std::ceil(cx + ex), 0.0, double(dst.width));
  long long by0 = (long long)std::clamp(std::floor(cy - ey), 0.0, double(dst.height));
  long long by1 = (long long)std::clamp(std::ceil(cy + ey), 0.0, double(dst.height));
  if (nearOnly) {
    // Rows farther from the centre than the visible reach (in screen pixels, plus a row).
    by0 = std::max(
        by0, (long long)std::clamp(std::floor(cy - near * scale) - 1, 0.0, double(dst.height)));
    by1 = std::min(
        by1, (long long)std::clamp(std::ceil(cy + near * scale) + 1, 0.0, double(dst.height)));
  }
  if (bx0 >= bx1 || by0 >= by1) return;
  const long long n = bx1 - bx0;

  // Screen to texel space: turn back by angle, undo the scale, centre on the region. Positions
  // are 16.16 fixed point relative to texel centres, so texel t is exact at t << 16.
  constexpr double kOne = 65536.0;
  const long long duDx = std::llround((mirror ? -c : c) / scale * kOne);
  const long long dvDx = std::llround(-s / scale * kOne);
  constexpr long long kUnit = 1LL << 16;
  // Unscaled or shrunk by a whole factor, and turned by a multiple of a quarter turn.
  const bool exactSteps = kShortcuts && ((duDx | dvDx) & (kUnit - 1)) == 0;

  for (long long py = by0; py < by1; ++py) {
    const double dy = py + 0.5 - cy;
    const double dx0 = bx0 + 0.5 - cx;
    const double u = (c * dx0 + s * dy) / scale;
    const double v = (-s * dx0 + c * dy) / scale;
    const long long u0 = RoundToInteger(((mirror ? -u : u) + region.w / 2.0 - 0.5) * kOne);
    const long long v0 = RoundToInteger((v + region.h / 2.0 - 0.5) * kOne);
    uint32_t* row = dst.pixels + py * dst.stride + bx0;
    if (exactSteps && ((u0 | v0) & (kUnit - 1)) == 0) {
      TexelRow(row, win, u0, v0, duDx, dvDx, n, blend);
    } else if (blend) {
      // Touched: some of the four texels lies in the window. Inner: all four do.
      StepRange touched =
          Intersect(StepsWithin(u0, duDx, (win.x0 - 1) * kUnit, win.x1 * kUnit - 1, n),
                    StepsWithin(v0, dvDx, (win.y0 - 1) * kUnit, win.y1 * kUnit - 1, n));
      if (nearOnly) {
        touched = Intersect(touched, StepsNear(u0, v0, duDx, dvDx, (region.w - 1) / 2.0,
                                               (region.h - 1) / 2.0, near, n));
      }
      StepRange inner =
          Intersect(StepsWithin(u0, duDx, win.x0 * kUnit, (win.x1 - 1) * kUnit - 1, n),
                    StepsWithin(v0, dvDx, win.y0 * kUnit, (win.y1 - 1) * kUnit - 1, n));
      inner.begin = std::clamp(inner.begin, touched.begin, touched.end);
      inner.end = std::clamp(inner.end, inner.begin, touched.end);
      for (long long k = touched.begin; k < inner.begin; ++k) {
        BlendSample(row[k], win.SampleBordered(u0 + k * duDx, v0 + k * dvDx));
      }
      long long uk = u0 + inner.begin * duDx, vk = v0 + inner.begin * dvDx;
      long long k = inner.begin;
      if (k < inner.end && win.FitsLanes()) {
        if (kShortcuts && g_canvasWide) {
          k = CanvasWideBlendInside(row, k, inner.end, uk, vk, duDx, dvDx, win.origin, win.stride,
                                    true);
        }
        k = CanvasRowBlendInside(row, k, inner.end, u0 + k * duDx, v0 + k * dvDx, duDx, dvDx,
                                 win.origin, win.stride, kShortcuts);
        uk = u0 + k * duDx;
        vk = v0 + k * dvDx;
      }
      for (; k < inner.end; ++k, uk += duDx, vk += dvDx) {
        BlendSample(row[k], win.SampleInside(uk, vk));
      }
      for (long long k = inner.end; k < touched.end; ++k) {
        BlendSample(row[k], win.SampleBordered(u0 + k * duDx, v0 + k * dvDx));
      }
    } else {
      // Covered when the pixel centre falls inside the window; edges clamp.
      StepRange covered =
          Intersect(StepsWithin(u0 + kUnit / 2, duDx, win.x0 * kUnit, win.x1 * kUnit - 1, n),
                    StepsWithin(v0 + kUnit / 2, dvDx, win.y0 * kUnit, win.y1 * kUnit - 1, n));
      for (long long k = covered.begin; k < covered.end; ++k) {
        row[k] = win.SampleClamped(u0 + k * duDx, v0 + k * dvDx) | kAlphaMask;
      }
    }
  }
}

}  // namespace

void CanvasBlitRotated(const Canvas& dst, double cx, double cy, const CanvasImage& src,
                       CanvasRect region, double scale, double angle, bool blend, bool mirror) {
  BlitRotated<true>(dst, cx, cy, src, region, scale, angle, blend, mirror);
}

void CanvasBlitRotatedSampled(const Canvas& dst, double cx, double cy, const CanvasImage& src,
                              CanvasRect region, double scale, double angle, bool blend,
                              bool mirror) {
  BlitRotated<false>(dst, cx, cy, src, region, scale, angle, blend, mirror);
}
