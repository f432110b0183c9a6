// Machines without AVX2 routines (not x86-64, or a compiler that cannot target them): the canvas
// draws every pixel with its own routines.
#include "drawing/canvas_avx2.h"

bool CanvasAvx2Supported() {
  return false;
}

long long CanvasAvx2BlendExact(uint32_t*, const uint32_t*, long long, long long) {
  return 0;
}

long long CanvasAvx2BlendSampled(uint32_t*, const uint32_t*, long long, long long) {
  return 0;
}

long long CanvasAvx2Subtract(uint32_t*, long long, uint32_t) {
  return 0;
}

long long CanvasAvx2BlendInside(uint32_t*, long long k, long long, long long, long long, long long,
                                long long, const uint32_t*, long long, bool) {
  return k;
}
