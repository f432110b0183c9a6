// The canvas's pixel arithmetic, shared by the canvas, the rotated sampler and the base row
// routines: the exact and the cheap "over" of a premultiplied pixel, subtraction, interpolation.
#pragma once
#include <algorithm>
#include <cstdint>

inline constexpr uint32_t kAlphaMask = 0xFF000000u;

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

// Each byte of d less that of amount, not below 0.
inline uint32_t SubtractPixel(uint32_t d, uint32_t amount) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int c = int((d >> shift) & 0xFF) - int((amount >> shift) & 0xFF);
    out |= uint32_t(std::max(c, 0)) << shift;
  }
  return out;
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

// Bilinear blend of a 2x2 block: down the columns by fy, then across by fx (both 0..255).
inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx,
                         uint32_t fy) {
  return Lerp(Lerp(t00, t01, fy), Lerp(t10, t11, fy), fx);
}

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
