// The canvas's row routines with AVX2: the SSE2 ones of canvas_rows_sse2.cpp twice as wide, step
// for step, so every pixel comes out the same. This unit alone is compiled for AVX2 and runs only
// on machines that have it. Its helpers are internal and it includes no library header with inline
// functions (only the intrinsics and <cstdint>), so no AVX2 copy of an inline function shared
// with other units can take the place of theirs.
#include <immintrin.h>

#include "drawing/canvas_wide.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

inline __m256i Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// True when every pixel's alpha is 0.
inline bool AllClear(__m256i v) {
  return _mm256_testz_si256(v, _mm256_set1_epi32(int(kAlphaMask))) != 0;
}

// True when every pixel's alpha is 255.
inline bool AllOpaque(__m256i v) {
  const __m256i alpha = _mm256_set1_epi32(int(kAlphaMask));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1;
}

// x / 255 rounded, for 0 <= x <= 255 * 255, in each 16-bit lane.
inline __m256i Div255(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Premultiplied s over d: s + d * (255 - alpha(s)) / 255 per channel, rounded, saturated.
inline __m256i BlendExact(__m256i s, __m256i d) {
  __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
  inv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(inv, inv));
  const __m256i hi =
      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(inv, inv));
  return _mm256_adds_epu8(s, _mm256_packus_epi16(Div255(lo), Div255(hi)));
}

// Premultiplied s over d with the weight (256 - alpha(s)) / 256; a pixel under alpha 0 stays.
inline __m256i BlendCheap(__m256i s, __m256i d) {
  const __m256i alpha = _mm256_srli_epi32(s, 24);
  __m256i g = _mm256_sub_epi32(_mm256_set1_epi32(256), alpha);
  g = _mm256_or_si256(g, _mm256_slli_epi32(g, 16));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_srli_epi16(
      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(g, g)), 8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(g, g)), 8);
  const __m256i blended = _mm256_add_epi32(s, _mm256_packus_epi16(lo, hi));
  return _mm256_blendv_epi8(blended, d, _mm256_cmpeq_epi32(alpha, zero));
}

// The lanes below count (0 to 8) all ones, the others zero.
inline __m256i FirstLanes(long long count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(int(count)),
                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight premultiplied pixels s over out[0..8): all clear leaves them, all opaque copies.
template <bool kExact>
inline void BlendOver(uint32_t* out, __m256i s) {
  if (AllClear(s)) return;
  if (AllOpaque(s)) {
    Store(out, s);
  } else {
    Store(out, kExact ? BlendExact(s, Load(out)) : BlendCheap(s, Load(out)));
  }
}

// The first count (1 to 7) of eight premultiplied pixels s over out[0..count), s zero in the
// other lanes (which both blends leave alone); nothing past out[count - 1] is touched.
template <bool kExact>
inline void BlendOverFirst(uint32_t* out, __m256i s, long long count) {
  if (AllClear(s)) return;
  const __m256i mask = FirstLanes(count);
  int* at = reinterpret_cast<int*>(out);
  const __m256i d = _mm256_maskload_epi32(at, mask);
  _mm256_maskstore_epi32(at, mask, kExact ? BlendExact(s, d) : BlendCheap(s, d));
}

template <bool kExact>
long long BlendRow(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  long long i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint32_t* p = src + i * step;
    __m256i s;
    if (step == 1) {
      s = Load(p);
    } else if (step == -1) {
      s = _mm256_permutevar8x32_epi32(Load(p - 7), reverse);
    } else {
      s = _mm256_setr_epi32(int(p[0]), int(p[step]), int(p[2 * step]), int(p[3 * step]),
                            int(p[4 * step]), int(p[5 * step]), int(p[6 * step]), int(p[7 * step]));
    }
    BlendOver<kExact>(dst + i, s);
  }
  if (i < n) {
    // The last few, read and written under a mask.
    const long long rest = n - i;
    const uint32_t* p = src + i * step;
    const __m256i mask = FirstLanes(rest);
    __m256i s;
    if (step == 1) {
      s = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
    } else if (step == -1) {
      const __m256i backwards = _mm256_permutevar8x32_epi32(mask, reverse);
      s = _mm256_permutevar8x32_epi32(
          _mm256_maskload_epi32(reinterpret_cast<const int*>(p - 7), backwards), reverse);
    } else {
      uint32_t few[8] = {};
      for (long long j = 0; j < rest; ++j) few[j] = p[j * step];
      s = Load(few);
    }
    BlendOverFirst<kExact>(dst + i, s, rest);
  }
  return n;
}

// The bilinear sample of two pixels as four 32-bit channels each (one pixel per 128-bit lane).
// pairs holds each pixel's two top texels interleaved byte by byte with the two below them; wy
// and wx hold fy << 16 | (256 - fy) and fx << 16 | (256 - fx) of the lane's pixel.
inline __m256i Channels(__m256i pairs, __m256i wy, __m256i wx) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i left =
      _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero), wy), 8);
  const __m256i right =
      _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero), wy), 8);
  return _mm256_srli_epi32(
      _mm256_madd_epi16(_mm256_or_si256(left, _mm256_slli_epi32(right, 16)), wx), 8);
}

// The lanes a, a + step, ..., a + 7 step, wrapping like uint32_t.
inline __m256i Lanes(long long a, long long step) {
  auto at = [&](int i) { return int(uint32_t(a + i * step)); };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

}  // namespace

bool CanvasWideSupported() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

const char* CanvasWideName() {
  return "AVX2";
}

long long CanvasWideBlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  return BlendRow<true>(dst, src, n, step);
}

long long CanvasWideBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  return BlendRow<false>(dst, src, n, step);
}

long long CanvasWideSubtract(uint32_t* dst, long long n, uint32_t amount) {
  const __m256i k = _mm256_set1_epi32(int(amount));
  long long i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = Load(dst + i);
    const __m256i b = Load(dst + i + 8);
    Store(dst + i, _mm256_subs_epu8(a, k));
    Store(dst + i + 8, _mm256_subs_epu8(b, k));
  }
  return i;
}

long long CanvasWideBlendInside(uint32_t* row, long long k, long long end, long long uk,
                                long long vk, long long du, long long dv, const uint32_t* origin,
                                long long stride, bool skipClear) {
  __m256i u = Lanes(uk, du), v = Lanes(vk, dv);
  const __m256i stepU = _mm256_set1_epi32(int(uint32_t(8 * du)));
  const __m256i stepV = _mm256_set1_epi32(int(uint32_t(8 * dv)));
  // Texel offset: column + row * stride, one multiply-add of the 16-bit halves.
  const __m256i perRow = _mm256_set1_epi32(int(uint32_t(stride) << 16 | 1u));
  const __m256i rowBits = _mm256_set1_epi32(int(0xFFFF0000u));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i full = _mm256_set1_epi32(256);
  // Each 128-bit lane of a pair of pixels gets its pixel's weight in all four 32-bit lanes.
  const __m256i pixels02 = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
  const __m256i pixels13 = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
  const __m256i pixels46 = _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6);
  const __m256i pixels57 = _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7);
  const uint32_t* below = origin + stride;
  for (; k < end; k += 8, u = _mm256_add_epi32(u, stepU), v = _mm256_add_epi32(v, stepV)) {
    __m256i offsets = _mm256_madd_epi16(
        _mm256_or_si256(_mm256_and_si256(v, rowBits), _mm256_srli_epi32(u, 16)), perRow);
    // Past the end the lanes read the first pixel's texels (which lie in the window) and are
    // then cleared.
    const long long count = end - k;
    const __m256i mask = FirstLanes(count);
    if (count < 8) {
      offsets = _mm256_blendv_epi8(_mm256_broadcastd_epi32(_mm256_castsi256_si128(offsets)),
                                   offsets, mask);
    }
    // Each pixel's two top texels and the two below: pixels 0, 1 | 2, 3 and 4, 5 | 6, 7. Plain
    // loads: on many machines faster than a gather.
    int32_t at[8];
    Store(reinterpret_cast<uint32_t*>(at), offsets);
    auto pairs = [&](const uint32_t* base, int i) {
      const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[i]));
      const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[i + 1]));
      const __m128i third = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[i + 2]));
      const __m128i fourth = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[i + 3]));
      return _mm256_setr_m128i(_mm_unpacklo_epi64(first, second),
                               _mm_unpacklo_epi64(third, fourth));
    };
    const __m256i t03 = pairs(origin, 0), b03 = pairs(below, 0);
    const __m256i t47 = pairs(origin, 4), b47 = pairs(below, 4);
    if (skipClear &&
        AllClear(_mm256_or_si256(_mm256_or_si256(t03, b03), _mm256_or_si256(t47, b47)))) {
      continue;
    }
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(u, 8), byte);
    const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
    const __m256i wx = _mm256_or_si256(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(full, fx));
    const __m256i wy = _mm256_or_si256(_mm256_slli_epi32(fy, 16), _mm256_sub_epi32(full, fy));
    auto channels = [&](__m256i interleaved, __m256i pick) {
      return Channels(interleaved, _mm256_permutevar8x32_epi32(wy, pick),
                      _mm256_permutevar8x32_epi32(wx, pick));
    };
    const __m256i c02 = channels(_mm256_unpacklo_epi8(t03, b03), pixels02);
    const __m256i c13 = channels(_mm256_unpackhi_epi8(t03, b03), pixels13);
    const __m256i c46 = channels(_mm256_unpacklo_epi8(t47, b47), pixels46);
    const __m256i c57 = channels(_mm256_unpackhi_epi8(t47, b47), pixels57);
    // Packed: pixels 0 1 4 5 | 2 3 6 7, then put in order.
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packs_epi32(c02, c13), _mm256_packs_epi32(c46, c57));
    const __m256i samples = _mm256_permute4x64_epi64(packed, 0xD8);
    if (count >= 8) {
      BlendOver<false>(row + k, samples);
    } else {
      BlendOverFirst<false>(row + k, _mm256_and_si256(samples, mask), count);
    }
  }
  return end;
}
