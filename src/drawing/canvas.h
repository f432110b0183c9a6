// Pure drawing routines on 0xAARRGGBB pixel buffers: fills, blits and rotated blits, clipped.
#pragma once
#include <cstdint>

// A writable pixel buffer; stride is the distance between rows in pixels.
struct Canvas {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// A stretch of columns begin <= x < end of one image row holding no fully transparent gap
// worth skipping. opaque: every pixel in it has alpha 255.
struct CanvasRun {
  int begin = 0;
  int end = 0;
  bool opaque = false;
};

// A read-only picture: straight-alpha pixels, and the same pixels premultiplied by alpha
// (which the blending routines read). opaque is true when every alpha is 255. Optionally the
// runs of each row, set when rowRuns is (row y owns runs[rowRuns[y]] up to runs[rowRuns[y + 1]]):
// columns outside every run are fully transparent, so a blend skips them.
struct CanvasImage {
  const uint32_t* pixels = nullptr;
  const uint32_t* premultiplied = nullptr;
  int width = 0;
  int height = 0;
  bool opaque = false;
  const CanvasRun* runs = nullptr;
  const uint32_t* rowRuns = nullptr;
};

// A source rectangle of an image.
struct CanvasRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// Fills x1 <= x < x2, y1 <= y < y2 with colour, clipped to the canvas.
void CanvasFill(const Canvas& dst, int x1, int y1, int x2, int y2, uint32_t colour);
// Subtracts colour*strength/255 from each colour channel in the box, not below 0; alpha stays.
void CanvasSubtractFill(const Canvas& dst, int x1, int y1, int x2, int y2, uint32_t colour,
                        int strength);
// Premultiplies a straight-alpha pixel: each colour channel becomes colour*alpha/255, rounded.
uint32_t PremultiplyPixel(uint32_t straight);
// Draws a region of an image unscaled with its top-left at x,y. blend honours per-pixel alpha
// ("over"); otherwise the pixels are copied opaque. mirror flips the region left to right.
// The region is clipped to the image, the destination to the canvas.
void CanvasBlit(const Canvas& dst, int x, int y, const CanvasImage& src, CanvasRect region,
                bool blend, bool mirror);
// Draws a region centred at cx,cy, scaled, turned angle radians clockwise (y points down),
// with bilinear sampling. blend honours per-pixel alpha and smooths the edges; otherwise the
// covered pixels are written opaque.
void CanvasBlitRotated(const Canvas& dst, double cx, double cy, const CanvasImage& src,
                       CanvasRect region, double scale, double angle, bool blend, bool mirror);
// CanvasBlitRotated without its shortcuts: every pixel sampled, none read straight from a texel
// or passed over as out of reach of the visible texels; the same pixels, more slowly, and the
// reference the shortcuts are checked against.
void CanvasBlitRotatedSampled(const Canvas& dst, double cx, double cy, const CanvasImage& src,
                              CanvasRect region, double scale, double angle, bool blend,
                              bool mirror);

// The row routines the canvas draws with; both give the same pixels. kWidest, the default, uses
// AVX2 where the machine has it and 128-bit SIMD on the web (when built with it); kBase keeps to
// SSE2 on x86-64 and plain C++ elsewhere.
enum class CanvasRoutines { kBase, kWidest };
// Chooses the routines the canvas draws with; returns true when wide routines are now in use.
bool CanvasUseRoutines(CanvasRoutines routines);
