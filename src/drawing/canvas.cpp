// Software drawing on 0xAARRGGBB buffers: SSE2 on x86-64, plain C++ elsewhere, and the wide
// routines of canvas_wide (AVX2, wasm SIMD) for the hottest rows where the build has them.
#include "drawing/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/canvas_wide.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KESSARIA_CANVAS_SSE2 1
#endif

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

// Whether the wide routines draw: where the machine has them, unless CanvasUseRoutines says not.
// A drawing before this is set (by another unit's static set-up) gets the base routines.
bool g_useWide = CanvasWideSupported();

// The shortest row the wide routines blend: shorter ones go to SSE2 four at a time, and without
// SSE2 (the web) the wide routines take every row.
#ifdef KESSARIA_CANVAS_SSE2
constexpr long long kWideRowMinimum = 8;
#else
constexpr long long kWideRowMinimum = 1;
#endif

// x / 255, rounded, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Premultiplied source "over" destination: s + d * (255 - alpha(s)) / 255 per channel.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
  uint32_t inv = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = ((s >> shift) & 0xFF) + Div255(((d >> shift) & 0xFF) * inv);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

inline uint32_t SubtractPixel(uint32_t d, uint32_t amount) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int c = int((d >> shift) & 0xFF) - int((amount >> shift) & 0xFF);
    out |= uint32_t(std::max(c, 0)) << shift;
  }
  return out;
}

#ifdef KESSARIA_CANVAS_SSE2
inline __m128i Div255x8(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four premultiplied pixels over four destination pixels; same results as BlendPixel.
inline __m128i Blend4(__m128i s, __m128i d) {
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(inv, inv));
  __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(inv, inv));
  return _mm_adds_epu8(s, _mm_packus_epi16(Div255x8(lo), Div255x8(hi)));
}

inline __m128i Reverse4(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
}
#endif

// Copies n pixels with alpha forced to 255; step -1 reads src backwards.
void CopyRowOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
  if (!mirror && srcOpaque) {
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
    return;
  }
  int i = 0;
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  if (mirror) {
    for (; i + 4 <= n; i += 4) {
      __m128i v = Reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - i - 3)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, alpha));
    }
  } else {
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, alpha));
    }
  }
#endif
  if (mirror) {
    for (; i < n; ++i) dst[i] = src[-i] | kAlphaMask;
  } else {
    for (; i < n; ++i) dst[i] = src[i] | kAlphaMask;
  }
}

void SubtractRow(uint32_t* dst, int n, uint32_t amount) {
  int i = g_useWide ? int(CanvasWideSubtract(dst, n, amount)) : 0;
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i k = _mm_set1_epi32(int(amount));
  for (; i + 8 <= n; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    __m128i a = _mm_loadu_si128(p);
    __m128i b = _mm_loadu_si128(p + 1);
    _mm_storeu_si128(p, _mm_subs_epu8(a, k));
    _mm_storeu_si128(p + 1, _mm_subs_epu8(b, k));
  }
#endif
  for (; i < n; ++i) dst[i] = SubtractPixel(dst[i], amount);
}

// A half-open span, clipped.
struct Span {
  long long begin, end;
  bool Empty() const { return begin >= end; }
};

Span Clip(long long begin, long long end, long long lo, long long hi) {
  return Span{std::max(begin, lo), std::min(end, hi)};
}

// Interpolates two pixels channel by channel; f runs 0..256 towards b.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t g = 256 - f;
  uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// Premultiplied source over destination with the cheap (256 - alpha) / 256 weight; exact at
// alpha 0 and 255, and never above 255 per channel.
inline uint32_t BlendPixelFast(uint32_t s, uint32_t d) {
  uint32_t g = 256 - (s >> 24);
  uint32_t rb = (((d & 0x00FF00FFu) * g) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((d >> 8) & 0x00FF00FFu) * g) >> 8) & 0x00FF00FFu;
  return s + (rb | (ag << 8));
}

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

// Bilinear blend of a 2x2 block: down the columns by fy, then across by fx (both 0..255).
inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx,
                         uint32_t fy) {
  return Lerp(Lerp(t00, t01, fy), Lerp(t10, t11, fy), fx);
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

#ifdef KESSARIA_CANVAS_SSE2
  // The two texels at u, v and the two below them, as the low halves of two vectors.
  void LoadQuad(long long u, long long v, __m128i& top, __m128i& bottom) const {
    const uint32_t* p = origin + (v >> 16) * stride + (u >> 16);
    top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
  }
  // The bilinear sample of the texels LoadQuad gave, as four 32-bit channels; wy and wx hold
  // the weights fy << 16 | (256 - fy) and fx << 16 | (256 - fx) in every lane.
  static __m128i Channels(__m128i top, __m128i bottom, __m128i wy, __m128i wx) {
    // Top and bottom texels side by side, then one multiply-add per column and one across.
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs = _mm_unpacklo_epi8(top, bottom);
    const __m128i left = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), wy), 8);
    const __m128i right = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), wy), 8);
    return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), wx), 8);
  }
  // The bilinear sample at u, v of the texels LoadQuad gave, as four 32-bit channels.
  static __m128i Channels(long long u, long long v, __m128i top, __m128i bottom) {
    const uint32_t fx = uint32_t(u >> 8) & 0xFF, fy = uint32_t(v >> 8) & 0xFF;
    return Channels(top, bottom, _mm_set1_epi32(int(fy << 16 | (256 - fy))),
                    _mm_set1_epi32(int(fx << 16 | (256 - fx))));
  }
  // The bilinear sample at u, v, all four texels in the window, as four 32-bit channels.
  __m128i ChannelsInside(long long u, long long v) const {
    __m128i top, bottom;
    LoadQuad(u, v, top, bottom);
    return Channels(u, v, top, bottom);
  }
#endif
  // All four texels lie in the window.
  uint32_t SampleInside(long long u, long long v) const {
#ifdef KESSARIA_CANVAS_SSE2
    const uint32_t* p = origin + (v >> 16) * stride + (u >> 16);
    // Four zero texels (transparent, premultiplied) blend to zero.
    if ((p[0] | p[1] | p[stride] | p[stride + 1]) == 0) return 0;
    __m128i out = ChannelsInside(u, v);
    out = _mm_packs_epi32(out, out);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
#else
    const uint32_t* p = origin + (v >> 16) * stride + (u >> 16);
    return Bilinear(p[0], p[1], p[stride], p[stride + 1], uint32_t(u >> 8) & 0xFF,
                    uint32_t(v >> 8) & 0xFF);
#endif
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

// A premultiplied pixel s over d by Over, except that alpha 0 leaves d and alpha 255 copies s
// (which both blends would give, at more cost).
template <uint32_t (*Over)(uint32_t, uint32_t)>
inline void OverUnlessClearOrOpaque(uint32_t& d, uint32_t s) {
  const uint32_t a = s >> 24;
  if (a == 255) {
    d = s;
  } else if (a != 0) {
    d = Over(s, d);
  }
}

// A sample of the rotated blit over d, with the cheap blend.
inline void BlendSample(uint32_t& d, uint32_t sample) {
  OverUnlessClearOrOpaque<BlendPixelFast>(d, sample);
}

#ifdef KESSARIA_CANVAS_SSE2
// Four premultiplied samples over four destination pixels; same results as BlendSample.
inline __m128i BlendFast4(__m128i s, __m128i d) {
  const __m128i alpha = _mm_srli_epi32(s, 24);
  __m128i g = _mm_sub_epi32(_mm_set1_epi32(256), alpha);
  g = _mm_or_si128(g, _mm_slli_epi32(g, 16));
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(g, g));
  __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(g, g));
  lo = _mm_srli_epi16(lo, 8);
  hi = _mm_srli_epi16(hi, 8);
  const __m128i blended = _mm_add_epi32(s, _mm_packus_epi16(lo, hi));
  // A sample with alpha 0 leaves its pixel alone (alpha 255 gives s by the formula).
  const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
  return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, blended));
}

// BlendSample of four samples given as 32-bit channels, over dst[0..3].
inline void BlendChannels4(uint32_t* dst, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
  const __m128i s = _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3));
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  const __m128i a = _mm_and_si128(s, alpha);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) return;
  __m128i* out = reinterpret_cast<__m128i*>(dst);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) {
    _mm_storeu_si128(out, s);
  } else {
    _mm_storeu_si128(out, BlendFast4(s, _mm_loadu_si128(out)));
  }
}
#endif

#ifdef KESSARIA_CANVAS_SSE2
// The n (1 to 3) pixels p[0], p[step], p[2 * step] in the low lanes, the others zero.
inline __m128i LoadFew(const uint32_t* p, long long n, long long step) {
  const __m128i first = _mm_cvtsi32_si128(int(p[0]));
  if (n == 1) return first;
  const __m128i two = _mm_unpacklo_epi32(first, _mm_cvtsi32_si128(int(p[step])));
  if (n == 2) return two;
  return _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(int(p[2 * step])));
}

// Stores the n (1 to 3) low lanes of v at p.
inline void StoreFew(uint32_t* p, __m128i v, long long n) {
  p[0] = uint32_t(_mm_cvtsi128_si32(v));
  if (n > 1) p[1] = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1)));
  if (n > 2) p[2] = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 2)));
}
#endif

// The exact "over" of CanvasBlit (BlendPixel) and the cheap one of the sampler (BlendSample),
// each for one pixel, with SSE2 for four, and for a row with the wide routines.
struct ExactBlend {
  static long long Wide(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    return CanvasWideBlendExact(dst, src, n, step);
  }
  static void One(uint32_t& d, uint32_t s) { OverUnlessClearOrOpaque<BlendPixel>(d, s); }
#ifdef KESSARIA_CANVAS_SSE2
  static __m128i Four(__m128i s, __m128i d) {
    return Blend4(s, d);
  }
#endif
};

struct SampledBlend {
  static long long Wide(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    return CanvasWideBlendSampled(dst, src, n, step);
  }
  static void One(uint32_t& d, uint32_t s) { BlendSample(d, s); }
#ifdef KESSARIA_CANVAS_SSE2
  static __m128i Four(__m128i s, __m128i d) {
    return BlendFast4(s, d);
  }
#endif
};

// Blends n premultiplied pixels src[0], src[step], src[2 * step], ... over dst: groups of four
// that are all transparent are skipped, all opaque copied. Both blends leave a pixel
// alone under alpha 0 and copy it under alpha 255, so a partial group at the end goes through
// the same four-pixel blend, padded with transparent pixels.
template <class Blend>
[[gnu::always_inline]] inline void BlendRowWith(uint32_t* dst, const uint32_t* src, long long n,
                                                long long step) {
  long long i = 0;
  if (n >= kWideRowMinimum && g_useWide) i = Blend::Wide(dst, src, n, step);
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const uint32_t* p = src + i * step;
    const __m128i s =
        step == 1    ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
        : step == -1 ? Reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)))
                     : _mm_setr_epi32(int(p[0]), int(p[step]), int(p[2 * step]), int(p[3 * step]));
    const __m128i a = _mm_and_si128(s, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) {
      _mm_storeu_si128(out, s);
    } else {
      _mm_storeu_si128(out, Blend::Four(s, _mm_loadu_si128(out)));
    }
  }
  if (i < n) {
    const long long rest = n - i;
    const __m128i s = LoadFew(src + i * step, rest, step);
    StoreFew(dst + i, Blend::Four(s, LoadFew(dst + i, rest, 1)), rest);
  }
#else
  for (; i < n; ++i) Blend::One(dst[i], src[i * step]);
#endif
}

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
    BlendRowWith<SampledBlend>(out, first, count, step);
  } else if (step == 1 || step == -1) {
    CopyRowOpaque(out, first, int(count), step < 0, false);
  } else {
    const uint32_t* texel = first;
    for (long long k = 0; k < count; ++k, texel += step) out[k] = *texel | kAlphaMask;
  }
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
    SubtractRow(dst.pixels + y * dst.stride + xs.begin, int(xs.end - xs.begin), amount);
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
            CopyRowOpaque(at, line + b - 1, n, true, true);
          } else {
            BlendRowWith<ExactBlend>(at, line + b - 1, n, -1);
          }
        } else if (run->opaque) {
          std::memcpy(d + (a - firstColumn), line + a, size_t(n) * sizeof(uint32_t));
        } else {
          BlendRowWith<ExactBlend>(d + (a - firstColumn), line + a, n, 1);
        }
      }
      continue;
    }
    const uint32_t* s = pixels + srcRow * src.width + firstColumn;
    if (blend && !src.opaque) {
      BlendRowWith<ExactBlend>(d, s, count, mirror ? -1 : 1);
    } else {
      CopyRowOpaque(d, s, count, mirror, src.opaque);
    }
  }
}

namespace {

#ifdef KESSARIA_CANVAS_SSE2
// The sampled blend of pixels k, k + 1, ... of a row, four at a time, while all four texels of
// every sample lie in the window (up to end); uk, vk is the position of pixel k. Positions,
// texel numbers and offsets go four to a vector in 32-bit lanes, which a window and an image
// less than 32768 texels wide and high keeps exact; larger ones are left to the caller.
// skipClear skips four samples whose sixteen texels are all fully transparent. Returns the
// first pixel not drawn.
long long BlendInside4(uint32_t* row, long long k, long long end, long long uk, long long vk,
                       long long du, long long dv, const TexelWindow& win, bool skipClear) {
  if (k + 4 > end || !win.FitsLanes()) return k;
  // The lanes wrap like uint32_t; the positions read stay within the window.
  auto lanes = [](long long a, long long step) {
    return _mm_setr_epi32(int(uint32_t(a)), int(uint32_t(a + step)), int(uint32_t(a + 2 * step)),
                          int(uint32_t(a + 3 * step)));
  };
  __m128i u = lanes(uk, du), v = lanes(vk, dv);
  const __m128i stepU = _mm_set1_epi32(int(uint32_t(4 * du)));
  const __m128i stepV = _mm_set1_epi32(int(uint32_t(4 * dv)));
  // Texel offset: column + row * stride, one multiply-add of the 16-bit halves.
  const __m128i perRow = _mm_set1_epi32(int(uint32_t(win.stride) << 16 | 1u));
  const __m128i rowBits = _mm_set1_epi32(int(0xFFFF0000u));
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i full = _mm_set1_epi32(256);
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  const uint32_t* origin = win.origin;
  const long long below = win.stride;
  for (; k + 4 <= end; k += 4, u = _mm_add_epi32(u, stepU), v = _mm_add_epi32(v, stepV)) {
    const __m128i at =
        _mm_madd_epi16(_mm_or_si128(_mm_and_si128(v, rowBits), _mm_srli_epi32(u, 16)), perRow);
    const uint32_t* p0 = origin + _mm_cvtsi128_si32(at);
    const uint32_t* p1 = origin + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1));
    const uint32_t* p2 = origin + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2));
    const uint32_t* p3 = origin + _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 3));
    auto load = [](const uint32_t* p) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i t0 = load(p0), b0 = load(p0 + below), t1 = load(p1), b1 = load(p1 + below);
    const __m128i t2 = load(p2), b2 = load(p2 + below), t3 = load(p3), b3 = load(p3 + below);
    if (skipClear) {
      // Sixteen fully transparent texels give four transparent samples.
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(t0, b0), _mm_or_si128(t1, b1)),
                                       _mm_or_si128(_mm_or_si128(t2, b2), _mm_or_si128(t3, b3)));
      const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(any, alpha), _mm_setzero_si128());
      if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
    }
    const __m128i fx = _mm_and_si128(_mm_srli_epi32(u, 8), byte);
    const __m128i fy = _mm_and_si128(_mm_srli_epi32(v, 8), byte);
    const __m128i wx = _mm_or_si128(_mm_slli_epi32(fx, 16), _mm_sub_epi32(full, fx));
    const __m128i wy = _mm_or_si128(_mm_slli_epi32(fy, 16), _mm_sub_epi32(full, fy));
    BlendChannels4(
        row + k,
        TexelWindow::Channels(t0, b0, _mm_shuffle_epi32(wy, 0x00), _mm_shuffle_epi32(wx, 0x00)),
        TexelWindow::Channels(t1, b1, _mm_shuffle_epi32(wy, 0x55), _mm_shuffle_epi32(wx, 0x55)),
        TexelWindow::Channels(t2, b2, _mm_shuffle_epi32(wy, 0xAA), _mm_shuffle_epi32(wx, 0xAA)),
        TexelWindow::Channels(t3, b3, _mm_shuffle_epi32(wy, 0xFF), _mm_shuffle_epi32(wx, 0xFF)));
  }
  return k;
}
#endif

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
      if (kShortcuts && k < inner.end && g_useWide && win.FitsLanes()) {
        k = CanvasWideBlendInside(row, k, inner.end, uk, vk, duDx, dvDx, win.origin, win.stride,
                                  true);
        uk = u0 + k * duDx;
        vk = v0 + k * dvDx;
      }
#ifdef KESSARIA_CANVAS_SSE2
      k = BlendInside4(row, k, inner.end, uk, vk, duDx, dvDx, win, kShortcuts);
      uk = u0 + k * duDx;
      vk = v0 + k * dvDx;
#endif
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

bool CanvasUseRoutines(CanvasRoutines routines) {
  g_useWide = routines == CanvasRoutines::kWidest && CanvasWideSupported();
  return g_useWide;
}
