// The canvas's base row routines with SSE2, which every x86-64 processor has: four pixels at a
// time, with the results of the plain pixel arithmetic of canvas_blend.h.
#include <emmintrin.h>

#include <cstring>

#include "drawing/canvas_blend.h"
#include "drawing/canvas_blit_rows.h"
#include "drawing/canvas_rows.h"
#include "drawing/canvas_wide.h"

namespace {

// The shortest row the wide routines blend: shorter ones go four at a time here.
constexpr long long kWideRowMinimum = 8;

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

// The bilinear sample of two texels and the two below them (top and bottom, in the low halves)
// as four 32-bit channels; wy and wx hold the weights fy << 16 | (256 - fy) and
// fx << 16 | (256 - fx) in every lane.
inline __m128i Channels(__m128i top, __m128i bottom, __m128i wy, __m128i wx) {
  // Top and bottom texels side by side, then one multiply-add per column and one across.
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_unpacklo_epi8(top, bottom);
  const __m128i left = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), wy), 8);
  const __m128i right = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), wy), 8);
  return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), wx), 8);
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

// The exact "over" of CanvasBlit and the cheap one of the sampler, for four pixels and for a row
// with the wide routines.
struct ExactBlend {
  static long long Wide(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    return CanvasWideBlendExact(dst, src, n, step);
  }
  static __m128i Four(__m128i s, __m128i d) { return Blend4(s, d); }
};

struct SampledBlend {
  static long long Wide(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    return CanvasWideBlendSampled(dst, src, n, step);
  }
  static __m128i Four(__m128i s, __m128i d) { return BlendFast4(s, d); }
};

// Blends n premultiplied pixels src[0], src[step], src[2 * step], ... over dst: groups of four
// that are all transparent are skipped, all opaque copied. Both blends leave a pixel
// alone under alpha 0 and copy it under alpha 255, so a partial group at the end goes through
// the same four-pixel blend, padded with transparent pixels.
template <class Blend>
[[gnu::always_inline]] inline void BlendRowWith(uint32_t* dst, const uint32_t* src, long long n,
                                                long long step) {
  long long i = 0;
  if (n >= kWideRowMinimum && g_canvasWide) i = Blend::Wide(dst, src, n, step);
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
}

// Copies n pixels with alpha forced to 255, as CanvasRowCopyOpaque.
inline void CopyRowOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
  if (!mirror && srcOpaque) {
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
    return;
  }
  int i = 0;
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  if (mirror) {
    for (; i + 4 <= n; i += 4) {
      __m128i v = Reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - i - 3)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, alpha));
    }
    for (; i < n; ++i) dst[i] = src[-i] | kAlphaMask;
  } else {
    for (; i + 4 <= n; i += 4) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, alpha));
    }
    for (; i < n; ++i) dst[i] = src[i] | kAlphaMask;
  }
}

// The routines the blit's loop draws with.
struct Sse2Rows {
  static void CopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
    CopyRowOpaque(dst, src, n, mirror, srcOpaque);
  }
  static void BlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step) {
    BlendRowWith<ExactBlend>(dst, src, n, step);
  }
};

}  // namespace

void CanvasRowCopyOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
  CopyRowOpaque(dst, src, n, mirror, srcOpaque);
}

void CanvasRowSubtract(uint32_t* dst, int n, uint32_t amount) {
  int i = g_canvasWide ? int(CanvasWideSubtract(dst, n, amount)) : 0;
  const __m128i k = _mm_set1_epi32(int(amount));
  for (; i + 8 <= n; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    __m128i a = _mm_loadu_si128(p);
    __m128i b = _mm_loadu_si128(p + 1);
    _mm_storeu_si128(p, _mm_subs_epu8(a, k));
    _mm_storeu_si128(p + 1, _mm_subs_epu8(b, k));
  }
  for (; i < n; ++i) dst[i] = SubtractPixel(dst[i], amount);
}

void CanvasRowsBlit(const CanvasBlitRows& job) {
  BlitRowsWith<Sse2Rows>(job);
}

void CanvasRowBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  BlendRowWith<SampledBlend>(dst, src, n, step);
}

// Positions, texel numbers and offsets go four to a vector in 32-bit lanes, which a window and
// an image less than 32768 texels wide and high keeps exact (the caller holds to that).
long long CanvasRowBlendInside(uint32_t* row, long long k, long long end, long long uk,
                               long long vk, long long du, long long dv, const uint32_t* origin,
                               long long stride, bool skipClear) {
  if (k + 4 > end) return k;
  // The lanes wrap like uint32_t; the positions read stay within the window.
  auto lanes = [](long long a, long long step) {
    return _mm_setr_epi32(int(uint32_t(a)), int(uint32_t(a + step)), int(uint32_t(a + 2 * step)),
                          int(uint32_t(a + 3 * step)));
  };
  __m128i u = lanes(uk, du), v = lanes(vk, dv);
  const __m128i stepU = _mm_set1_epi32(int(uint32_t(4 * du)));
  const __m128i stepV = _mm_set1_epi32(int(uint32_t(4 * dv)));
  // Texel offset: column + row * stride, one multiply-add of the 16-bit halves.
  const __m128i perRow = _mm_set1_epi32(int(uint32_t(stride) << 16 | 1u));
  const __m128i rowBits = _mm_set1_epi32(int(0xFFFF0000u));
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i full = _mm_set1_epi32(256);
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  const long long below = stride;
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
    BlendChannels4(row + k,
                   Channels(t0, b0, _mm_shuffle_epi32(wy, 0x00), _mm_shuffle_epi32(wx, 0x00)),
                   Channels(t1, b1, _mm_shuffle_epi32(wy, 0x55), _mm_shuffle_epi32(wx, 0x55)),
                   Channels(t2, b2, _mm_shuffle_epi32(wy, 0xAA), _mm_shuffle_epi32(wx, 0xAA)),
                   Channels(t3, b3, _mm_shuffle_epi32(wy, 0xFF), _mm_shuffle_epi32(wx, 0xFF)));
  }
  return k;
}
