// The canvas's row routines with 128-bit wasm SIMD, for the web: the SSE2 ones of
// canvas_rows_sse2.cpp four pixels at a time, step for step, so every pixel comes out the same.
// This unit alone is compiled with SIMD; a browser without it cannot start a build that has it. Its
// helpers are internal and it includes no library header but the intrinsics.
#include <wasm_simd128.h>

#include "drawing/canvas_wide.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

inline v128_t Load(const uint32_t* p) {
  return wasm_v128_load(p);
}

inline void Store(uint32_t* p, v128_t v) {
  wasm_v128_store(p, v);
}

// True when every pixel's alpha is 0.
inline bool AllClear(v128_t v) {
  return !wasm_v128_any_true(wasm_v128_and(v, wasm_u32x4_const_splat(kAlphaMask)));
}

// True when every pixel's alpha is 255.
inline bool AllOpaque(v128_t v) {
  const v128_t alpha = wasm_u32x4_const_splat(kAlphaMask);
  return wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(v, alpha), alpha));
}

// Each pixel's alpha in all four of its bytes.
inline v128_t AlphaBytes(v128_t s) {
  return wasm_i8x16_shuffle(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// x / 255 rounded, for 0 <= x <= 255 * 255, in each 16-bit lane.
inline v128_t Div255(v128_t x) {
  x = wasm_i16x8_add(x, wasm_i16x8_const_splat(128));
  return wasm_u16x8_shr(wasm_i16x8_add(x, wasm_u16x8_shr(x, 8)), 8);
}

// Premultiplied s over d: s + d * (255 - alpha(s)) / 255 per channel, rounded, saturated.
inline v128_t BlendExact(v128_t s, v128_t d) {
  // 255 - alpha is the alpha byte's complement; each product of two bytes fits 16 bits.
  const v128_t inv = wasm_v128_not(AlphaBytes(s));
  const v128_t lo = Div255(wasm_u16x8_extmul_low_u8x16(d, inv));
  const v128_t hi = Div255(wasm_u16x8_extmul_high_u8x16(d, inv));
  return wasm_u8x16_add_sat(s, wasm_u8x16_narrow_i16x8(lo, hi));
}

// Premultiplied s over d with the weight (256 - alpha(s)) / 256; a pixel under alpha 0 stays.
inline v128_t BlendCheap(v128_t s, v128_t d) {
  const v128_t alpha = AlphaBytes(s);
  const v128_t full = wasm_i16x8_const_splat(256);
  const v128_t gLo = wasm_i16x8_sub(full, wasm_u16x8_extend_low_u8x16(alpha));
  const v128_t gHi = wasm_i16x8_sub(full, wasm_u16x8_extend_high_u8x16(alpha));
  const v128_t lo = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(d), gLo), 8);
  const v128_t hi = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(d), gHi), 8);
  const v128_t blended = wasm_i32x4_add(s, wasm_u8x16_narrow_i16x8(lo, hi));
  const v128_t clear = wasm_i32x4_eq(wasm_u32x4_shr(s, 24), wasm_i32x4_const_splat(0));
  return wasm_v128_bitselect(d, blended, clear);
}

// Four premultiplied pixels s over out[0..4): all clear leaves them, all opaque copies.
template <bool kExact>
inline void BlendOver(uint32_t* out, v128_t s) {
  if (AllClear(s)) return;
  if (AllOpaque(s)) {
    Store(out, s);
  } else {
    Store(out, kExact ? BlendExact(s, Load(out)) : BlendCheap(s, Load(out)));
  }
}

// The count (1 to 3) pixels p[0], p[step], p[2 * step] in the low lanes, the others zero.
inline v128_t LoadFew(const uint32_t* p, long long count, long long step) {
  v128_t v = wasm_v128_load32_zero(p);
  if (count > 1) v = wasm_v128_load32_lane(p + step, v, 1);
  if (count > 2) v = wasm_v128_load32_lane(p + 2 * step, v, 2);
  return v;
}

// Stores the count (1 to 3) low lanes of v at p.
inline void StoreFew(uint32_t* p, v128_t v, long long count) {
  wasm_v128_store32_lane(p, v, 0);
  if (count > 1) wasm_v128_store32_lane(p + 1, v, 1);
  if (count > 2) wasm_v128_store32_lane(p + 2, v, 2);
}

// The first count (1 to 3) of four premultiplied pixels s over out[0..count), s zero in the
// other lanes (which both blends leave alone); nothing past out[count - 1] is touched.
template <bool kExact>
inline void BlendOverFirst(uint32_t* out, v128_t s, long long count) {
  if (AllClear(s)) return;
  const v128_t d = LoadFew(out, count, 1);
  StoreFew(out, kExact ? BlendExact(s, d) : BlendCheap(s, d), count);
}

template <bool kExact>
long long BlendRow(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  long long i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t* p = src + i * step;
    v128_t s;
    if (step == 1) {
      s = Load(p);
    } else if (step == -1) {
      const v128_t backwards = Load(p - 3);
      s = wasm_i32x4_shuffle(backwards, backwards, 3, 2, 1, 0);
    } else {
      s = wasm_u32x4_make(p[0], p[step], p[2 * step], p[3 * step]);
    }
    BlendOver<kExact>(dst + i, s);
  }
  if (i < n) BlendOverFirst<kExact>(dst + i, LoadFew(src + i * step, n - i, step), n - i);
  return n;
}

// The bilinear sample of one pixel as four 32-bit channels: top holds its two top texels and
// bottom the two below them (in the low halves); wy and wx hold fy << 16 | (256 - fy) and
// fx << 16 | (256 - fx) in every lane.
inline v128_t Channels(v128_t top, v128_t bottom, v128_t wy, v128_t wx) {
  // Top and bottom texels side by side, then one multiply-add per column and one across.
  const v128_t pairs =
      wasm_i8x16_shuffle(top, bottom, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const v128_t left =
      wasm_u32x4_shr(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(pairs), wy), 8);
  const v128_t right =
      wasm_u32x4_shr(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(pairs), wy), 8);
  return wasm_u32x4_shr(wasm_i32x4_dot_i16x8(wasm_v128_or(left, wasm_i32x4_shl(right, 16)), wx), 8);
}

// Lane i of v in all four lanes.
template <int kLane>
inline v128_t Broadcast(v128_t v) {
  return wasm_i32x4_shuffle(v, v, kLane, kLane, kLane, kLane);
}

}  // namespace

bool CanvasWideSupported() {
  return true;
}

const char* CanvasWideName() {
  return "wasm SIMD";
}

long long CanvasWideBlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  return BlendRow<true>(dst, src, n, step);
}

long long CanvasWideBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step) {
  return BlendRow<false>(dst, src, n, step);
}

long long CanvasWideSubtract(uint32_t* dst, long long n, uint32_t amount) {
  const v128_t k = wasm_u32x4_splat(amount);
  long long i = 0;
  for (; i + 8 <= n; i += 8) {
    const v128_t a = Load(dst + i);
    const v128_t b = Load(dst + i + 4);
    Store(dst + i, wasm_u8x16_sub_sat(a, k));
    Store(dst + i + 4, wasm_u8x16_sub_sat(b, k));
  }
  for (; i + 4 <= n; i += 4) Store(dst + i, wasm_u8x16_sub_sat(Load(dst + i), k));
  return i;
}

long long CanvasWideBlendInside(uint32_t* row, long long k, long long end, long long uk,
                                long long vk, long long du, long long dv, const uint32_t* origin,
                                long long stride, bool skipClear) {
  // The lanes wrap like uint32_t; the positions read stay within the window.
  auto lanes = [](long long a, long long step) {
    return wasm_u32x4_make(uint32_t(a), uint32_t(a + step), uint32_t(a + 2 * step),
                           uint32_t(a + 3 * step));
  };
  v128_t u = lanes(uk, du), v = lanes(vk, dv);
  const v128_t stepU = wasm_u32x4_splat(uint32_t(4 * du));
  const v128_t stepV = wasm_u32x4_splat(uint32_t(4 * dv));
  // Texel offset: column + row * stride, one multiply-add of the 16-bit halves.
  const v128_t perRow = wasm_u32x4_splat(uint32_t(stride) << 16 | 1u);
  const v128_t rowBits = wasm_u32x4_const_splat(0xFFFF0000u);
  const v128_t byte = wasm_u32x4_const_splat(0xFFu);
  const v128_t full = wasm_u32x4_const_splat(256u);
  const uint32_t* below = origin + stride;
  for (; k + 4 <= end; k += 4, u = wasm_i32x4_add(u, stepU), v = wasm_i32x4_add(v, stepV)) {
    const v128_t at = wasm_i32x4_dot_i16x8(
        wasm_v128_or(wasm_v128_and(v, rowBits), wasm_u32x4_shr(u, 16)), perRow);
    const int32_t a0 = wasm_i32x4_extract_lane(at, 0), a1 = wasm_i32x4_extract_lane(at, 1);
    const int32_t a2 = wasm_i32x4_extract_lane(at, 2), a3 = wasm_i32x4_extract_lane(at, 3);
    const v128_t t0 = wasm_v128_load64_zero(origin + a0), b0 = wasm_v128_load64_zero(below + a0);
    const v128_t t1 = wasm_v128_load64_zero(origin + a1), b1 = wasm_v128_load64_zero(below + a1);
    const v128_t t2 = wasm_v128_load64_zero(origin + a2), b2 = wasm_v128_load64_zero(below + a2);
    const v128_t t3 = wasm_v128_load64_zero(origin + a3), b3 = wasm_v128_load64_zero(below + a3);
    // Sixteen fully transparent texels give four transparent samples.
    if (skipClear &&
        AllClear(wasm_v128_or(wasm_v128_or(wasm_v128_or(t0, b0), wasm_v128_or(t1, b1)),
                              wasm_v128_or(wasm_v128_or(t2, b2), wasm_v128_or(t3, b3))))) {
      continue;
    }
    const v128_t fx = wasm_v128_and(wasm_u32x4_shr(u, 8), byte);
    const v128_t fy = wasm_v128_and(wasm_u32x4_shr(v, 8), byte);
    const v128_t wx = wasm_v128_or(wasm_i32x4_shl(fx, 16), wasm_i32x4_sub(full, fx));
    const v128_t wy = wasm_v128_or(wasm_i32x4_shl(fy, 16), wasm_i32x4_sub(full, fy));
    const v128_t c0 = Channels(t0, b0, Broadcast<0>(wy), Broadcast<0>(wx));
    const v128_t c1 = Channels(t1, b1, Broadcast<1>(wy), Broadcast<1>(wx));
    const v128_t c2 = Channels(t2, b2, Broadcast<2>(wy), Broadcast<2>(wx));
    const v128_t c3 = Channels(t3, b3, Broadcast<3>(wy), Broadcast<3>(wx));
    const v128_t samples =
        wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(c0, c1), wasm_i16x8_narrow_i32x4(c2, c3));
    BlendOver<false>(row + k, samples);
  }
  return k;
}
