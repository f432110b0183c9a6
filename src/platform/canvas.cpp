// Software drawing on 0xAARRGGBB buffers: SSE2 on x86-64, plain C++ elsewhere.
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Turns on the SSE2 loops in the row functions: they take four or eight pixels at a time and leave
// the rest to the plain loops after them, which do the whole row where this is not defined.
#define KESSARIA_CANVAS_SSE2 1
#endif

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

// x / 255, rounded, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
  // Adding 128 rounds to nearest without a division: x = 127 gives 0, x = 128 gives 1.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Premultiplied source "over" destination: s + d * (255 - alpha(s)) / 255 per channel.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
  uint32_t inv = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = ((s >> shift) & 0xFF) + Div255(((d >> shift) & 0xFF) * inv);
    // The cap matters only when a source channel exceeds its alpha; for properly premultiplied
    // pixels the sum stays within 255.
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

inline uint32_t SubtractPixel(uint32_t d, uint32_t amount) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed, so that 10 - 30 becomes -20 and is then raised to 0 instead of wrapping.
    int c = int((d >> shift) & 0xFF) - int((amount >> shift) & 0xFF);
    out |= uint32_t(std::max(c, 0)) << shift;
  }
  return out;
}

#ifdef KESSARIA_CANVAS_SSE2
inline __m128i Div255x8(__m128i x) {
  // The largest sum, 65025 + 128 + 254 = 65407, still fits an unsigned 16-bit lane.
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four premultiplied pixels over four destination pixels; same results as BlendPixel.
inline __m128i Blend4(__m128i s, __m128i d) {
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  // Copies the weight into the upper half of each lane, so that unpacking inv with itself gives
  // one weight per channel: alpha 55 leaves 200, 0x000000C8, which becomes 0x00C800C8.
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(inv, inv));
  __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(inv, inv));
  // The saturating add stops at 255, as std::min does in BlendPixel.
  return _mm_adds_epu8(s, _mm_packus_epi16(Div255x8(lo), Div255x8(hi)));
}

inline __m128i Reverse4(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
}
#endif

// Copies n pixels with alpha forced to 255; step -1 reads src backwards.
void CopyRowOpaque(uint32_t* dst, const uint32_t* src, int n, bool mirror, bool srcOpaque) {
  // A plain copy will do only when every source alpha is already 255 and the order is unchanged.
  if (!mirror && srcOpaque) {
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
    return;
  }
  int i = 0;
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  if (mirror) {
    for (; i + 4 <= n; i += 4) {
      // When mirrored, src points at the rightmost pixel, so the block starts three pixels before
      // the current one: i = 0 loads src[-3] to src[0], then reverses them.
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

// Blends n premultiplied pixels over dst: transparent ones are skipped, opaque ones copied.
void BlendRow(uint32_t* dst, const uint32_t* src, int n, bool mirror) {
  int i = 0;
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i alpha = _mm_set1_epi32(int(kAlphaMask));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    __m128i s = mirror ? Reverse4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - i - 3)))
                       : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a = _mm_and_si128(s, alpha);
    // Only a block with four zero alphas is skipped. In a mixed block Blend4 adds the colour bytes
    // of an alpha-0 pixel too, so these must be 0, as PremultiplyPixel makes them.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) {
      _mm_storeu_si128(out, s);
    } else {
      _mm_storeu_si128(out, Blend4(s, _mm_loadu_si128(out)));
    }
  }
#endif
  for (; i < n; ++i) {
    uint32_t s = mirror ? src[-i] : src[i];
    uint32_t a = s >> 24;
    if (a == 255) {
      dst[i] = s;
    } else if (a != 0) {
      dst[i] = BlendPixel(s, dst[i]);
    }
  }
}

void SubtractRow(uint32_t* dst, int n, uint32_t amount) {
  int i = 0;
#ifdef KESSARIA_CANVAS_SSE2
  const __m128i k = _mm_set1_epi32(int(amount));
  for (; i + 8 <= n; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    __m128i a = _mm_loadu_si128(p);
    __m128i b = _mm_loadu_si128(p + 1);
    // Each byte stops at 0, as in SubtractPixel; a zero alpha byte in amount leaves the
    // destination's alpha alone.
    _mm_storeu_si128(p, _mm_subs_epu8(a, k));
    _mm_storeu_si128(p + 1, _mm_subs_epu8(b, k));
  }
#endif
  for (; i < n; ++i) dst[i] = SubtractPixel(dst[i], amount);
}

// A half-open span, clipped.
struct Span {
  // Wider than int, so that sums such as region.x + region.w cannot overflow.
  long long begin, end;
  bool Empty() const { return begin >= end; }
};

Span Clip(long long begin, long long end, long long lo, long long hi) {
  // Ranges that do not meet give begin >= end, which Empty() reports.
  return Span{std::max(begin, lo), std::min(end, hi)};
}

// Interpolates two pixels channel by channel; f runs 0..256 towards b.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t g = 256 - f;
  // Handles two channels at once, 16 bits apart. The weights add up to 256, so a channel reaches
  // at most 255 * 256 = 65280 and never carries into its neighbour. Example: 100 and 200 with f =
  // 64 give (19200 + 12800) >> 8 = 125.
  uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// Premultiplied source over destination with the cheap (256 - alpha) / 256 weight; exact at
// alpha 0 and 255, and never above 255 per channel.
inline uint32_t BlendPixelFast(uint32_t s, uint32_t d) {
  // At alpha 255 the weight is 1 and d * 1 >> 8 is 0; at alpha 0 it is 256 and d is kept. In
  // between the destination's share is at most 255 - alpha, so the sum below cannot carry between
  // channels as long as s is premultiplied.
  uint32_t g = 256 - (s >> 24);
  uint32_t rb = (((d & 0x00FF00FFu) * g) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((d >> 8) & 0x00FF00FFu) * g) >> 8) & 0x00FF00FFu;
  return s + (rb | (ag << 8));
}

}  // namespace

uint32_t PremultiplyPixel(uint32_t straight) {
  uint32_t a = straight >> 24;
  // Opaque pixels need no scaling. Others do: 0x80FFFFFF becomes 0x80808080, and alpha 0 gives 0
  // whatever the colour.
  if (a == 255) return straight;
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= Div255(((straight >> shift) & 0xFF) * a) << shift;
  return out;
}

void CanvasFill(const Canvas& dst, int x1, int y1, int x2, int y2, uint32_t colour) {
  // x2 and y2 are exclusive: 10 to 20 fills ten columns, and reversed corners fill nothing.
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
    // Rounds down: channel 100 at strength 128 takes away 12800 / 255 = 50. The loop stops before
    // the alpha byte, so the destination's alpha is not reduced.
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
  // Columns missing from the image change sides when mirrored. With x = 100 and a region of x 0, w
  // 10 on an image 8 wide, the 8 columns land at 100 unmirrored, but at 100 + 10 - 8 = 102
  // mirrored.
  long long left = mirror ? (long long)x + region.x + region.w - sx.end : x + sx.begin - region.x;
  long long top = (long long)y + sy.begin - region.y;
  Span dx = Clip(left, left + n, 0, dst.width);
  Span dy = Clip(top, top + (sy.end - sy.begin), 0, dst.height);
  if (dx.Empty() || dy.Empty()) return;
  long long skip = dx.begin - left;
  // Columns cut off at the destination's left edge are skipped in the source too: with 8 columns
  // and skip 3, drawing starts at column 3, or mirrored at 7 - 3 = 4 and runs backwards.
  long long firstColumn = mirror ? sx.end - 1 - skip : sx.begin + skip;
  int count = int(dx.end - dx.begin);
  // Only src.pixels is tested for null above, so a blended draw relies on src.premultiplied being
  // filled in as well.
  const uint32_t* pixels = blend ? src.premultiplied : src.pixels;
  for (long long row = dy.begin; row < dy.end; ++row) {
    long long srcRow = sy.begin + (row - top);
    // Image rows follow each other without padding, while the destination has its own stride.
    const uint32_t* s = pixels + srcRow * src.width + firstColumn;
    uint32_t* d = dst.pixels + row * dst.stride + dx.begin;
    // An opaque image needs no blending, so it takes the copying path even when blend is set.
    if (blend && !src.opaque) {
      BlendRow(d, s, count, mirror);
    } else {
      CopyRowOpaque(d, s, count, mirror, src.opaque);
    }
  }
}

void CanvasBlitRotated(const Canvas& dst, double cx, double cy, const CanvasImage& src,
                       CanvasRect region, double scale, double angle, bool blend, bool mirror) {
  if (region.w <= 0 || region.h <= 0 || src.pixels == nullptr) return;
  // The scale is a divisor below, and a value that is not finite could not be converted to pixel
  // positions.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(scale) || !std::isfinite(angle) ||
      scale < 1e-9) {
    return;
  }
  // Texels of the region (local coordinates) that lie on the image.
  const long long lx0 = std::max(0LL, -(long long)region.x);
  // Example: region x -2, w 10 on an image 5 wide gives lx0 = 2 and lx1 = 7, the five local
  // columns that have texels.
  const long long lx1 = std::min<long long>(region.w, (long long)src.width - region.x);
  const long long ly0 = std::max(0LL, -(long long)region.y);
  const long long ly1 = std::min<long long>(region.h, (long long)src.height - region.y);
  if (lx0 >= lx1 || ly0 >= ly1) return;

  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double halfW = region.w * scale / 2;
  const double halfH = region.h * scale / 2;
  // Bounding box on screen, one pixel wider for the smoothed edge.
  const double ex = std::abs(c) * halfW + std::abs(s) * halfH + 1;
  const double ey = std::abs(s) * halfW + std::abs(c) * halfH + 1;
  // Clamped while still a double, so a centre far off the canvas cannot overflow the conversion to
  // an integer.
  const long long bx0 = (long long)std::clamp(std::floor(cx - ex), 0.0, double(dst.width));
  const long long bx1 = (long long)std::clamp(std::ceil(cx + ex), 0.0, double(dst.width));
  const long long by0 = (long long)std::clamp(std::floor(cy - ey), 0.0, double(dst.height));
  const long long by1 = (long long)std::clamp(std::ceil(cy + ey), 0.0, double(dst.height));
  if (bx0 >= bx1 || by0 >= by1) return;

  // Screen to texel space: turn back by angle, undo the scale, centre on the region. Texel
  // i covers [i, i + 1); sampling positions are taken relative to texel centres.
  constexpr double kOne = 65536.0;
  const double mx = mirror ? -1.0 : 1.0;
  // Steps per screen pixel in 16.16 fixed point: unrotated at scale 2, duDx is 32768, half a
  // texel.
  const long long duDx = std::llround(mx * c / scale * kOne);
  const long long dvDx = std::llround(-s / scale * kOne);
  const uint32_t* texels = blend ? src.premultiplied : src.pixels;
  // Stands for local texel (0, 0), which lies off the image when region.x or region.y is negative;
  // only indexes within lx0..lx1 and ly0..ly1 may be read through it.
  const uint32_t* origin = texels + (long long)region.y * src.width + region.x;
  const long long stride = src.width;
  auto fetch = [&](long long tx, long long ty) -> uint32_t {
    // Texels outside count as transparent, which is what fades the edges of a blended image.
    if (tx < lx0 || tx >= lx1 || ty < ly0 || ty >= ly1) return 0;
    return origin[ty * stride + tx];
  };

  for (long long py = by0; py < by1; ++py) {
    const double dy = py + 0.5 - cy;
    const double dx0 = bx0 + 0.5 - cx;
    const double u = (c * dx0 + s * dy) / scale;
    const double v = (-s * dx0 + c * dy) / scale;
    // Mirroring flips u about the region's centre. At scale 1 and width 8, the first pixel centre
    // has u = -3.5 and gives fu = 0, or mirrored fu = 7, the last texel.
    const double fu = (mirror ? region.w / 2.0 - u : u + region.w / 2.0) - 0.5;
    const double fv = v + region.h / 2.0 - 0.5;
    // Each row starts afresh from the exact position, so the rounding error of the steps builds up
    // along one row only.
    long long uf = std::llround(fu * kOne);
    long long vf = std::llround(fv * kOne);
    uint32_t* row = dst.pixels + py * dst.stride;
    for (long long px = bx0; px < bx1; ++px, uf += duDx, vf += dvDx) {
      // The shift rounds down for negative positions too: just left of texel 0, tx is -1 and fx
      // close to 255.
      const long long tx = uf >> 16;
      const long long ty = vf >> 16;
      const uint32_t fx = uint32_t((uf >> 8) & 0xFF);
      const uint32_t fy = uint32_t((vf >> 8) & 0xFF);
      if (blend) {
        // One texel before the region is let through, because its right or lower neighbour may
        // still lie inside and add a partly transparent edge.
        if (tx < lx0 - 1 || tx >= lx1 || ty < ly0 - 1 || ty >= ly1) continue;
        uint32_t t00, t10, t01, t11;
        // With all four neighbours inside, they are read directly, without fetch's bounds tests.
        if (tx >= lx0 && tx + 1 < lx1 && ty >= ly0 && ty + 1 < ly1) {
          const uint32_t* p = origin + ty * stride + tx;
          t00 = p[0];
          t10 = p[1];
          t01 = p[stride];
          t11 = p[stride + 1];
        } else {
          t00 = fetch(tx, ty);
          t10 = fetch(tx + 1, ty);
          t01 = fetch(tx, ty + 1);
          t11 = fetch(tx + 1, ty + 1);
        }
        const uint32_t sample = Lerp(Lerp(t00, t10, fx), Lerp(t01, t11, fx), fy);
        const uint32_t a = sample >> 24;
        if (a == 0) continue;
        row[px] = a == 255 ? sample : BlendPixelFast(sample, row[px]);
      } else {
        // Covered when the pixel centre falls inside the region's texels; edges clamp.
        const long long cu = uf + (1 << 15);
        const long long cv = vf + (1 << 15);
        // Adding half a texel turned centre-based positions back into edge-based ones, so the
        // region ends sharply, with no faded border.
        if (cu < lx0 * 65536 || cu >= lx1 * 65536 || cv < ly0 * 65536 || cv >= ly1 * 65536) {
          continue;
        }
        // In the outer half of a border texel tx can be lx0 - 1; both columns then clamp to lx0
        // and the edge colour is repeated.
        const long long x0 = std::clamp(tx, lx0, lx1 - 1);
        const long long x1 = std::clamp(tx + 1, lx0, lx1 - 1);
        const long long y0 = std::clamp(ty, ly0, ly1 - 1);
        const long long y1 = std::clamp(ty + 1, ly0, ly1 - 1);
        const uint32_t top = Lerp(origin[y0 * stride + x0], origin[y0 * stride + x1], fx);
        const uint32_t bottom = Lerp(origin[y1 * stride + x0], origin[y1 * stride + x1], fx);
        // These texels are not premultiplied and are written without blending, so alpha is forced
        // to 255.
        row[px] = Lerp(top, bottom, fy) | kAlphaMask;
      }
    }
  }
}
