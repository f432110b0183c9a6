// Builds without wide routines (neither x86-64 with a compiler that targets AVX2 nor the web with
// SIMD): the canvas draws every pixel with its own routines.
#include "drawing/canvas_wide.h"

bool CanvasWideSupported() {
  return false;
}

const char* CanvasWideName() {
  return "none";
}

long long CanvasWideBlendExact(uint32_t*, const uint32_t*, long long, long long) {
  return 0;
}

long long CanvasWideBlendSampled(uint32_t*, const uint32_t*, long long, long long) {
  return 0;
}

long long CanvasWideSubtract(uint32_t*, long long, uint32_t) {
  return 0;
}

long long CanvasWideBlendInside(uint32_t*, long long k, long long, long long, long long, long long,
                                long long, const uint32_t*, long long, bool) {
  return k;
}
