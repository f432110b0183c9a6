// The canvas's hottest row routines in the widest vectors the build has, giving the same pixels
// as its own. One unit per kind, chosen by the build: AVX2 on x86-64 (compiled for AVX2, run only
// where the machine has it), 128-bit wasm SIMD on the web, and one that has none elsewhere. Each
// routine draws a leading part of the row and says how far it got.
#pragma once
#include <cstdint>

// True when this build has the routines and the machine can run them.
bool CanvasWideSupported();
// The routines' vectors in a word or two ("AVX2", "wasm SIMD"), or "none".
const char* CanvasWideName();
// Exact "over" of premultiplied src[0], src[step], ... onto dst[0..n); returns the pixels drawn.
long long CanvasWideBlendExact(uint32_t* dst, const uint32_t* src, long long n, long long step);
// The same with the rotated blit's cheap "over" (weight (256 - alpha) / 256).
long long CanvasWideBlendSampled(uint32_t* dst, const uint32_t* src, long long n, long long step);
// Subtracts amount from each byte of dst[0..n), not below 0; returns how many pixels it did.
long long CanvasWideSubtract(uint32_t* dst, long long n, uint32_t amount);
// The rotated blit's bilinear blend of row[k..end); returns the first pixel not drawn.
// Every sample's four texels lie at origin + column + row * stride (columns, rows and stride
// below 32768); uk, vk (16.16 texels) is pixel k's position and du, dv the step. skipClear
// passes over a vector's samples whose texels are all fully transparent.
long long CanvasWideBlendInside(uint32_t* row, long long k, long long end, long long uk,
                                long long vk, long long du, long long dv, const uint32_t* origin,
                                long long stride, bool skipClear);
