// Canvas drawing against SDL's software blitter and memcpy, measured in the same run.
#include "drawing/canvas.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "drawing/canvas_runs.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A picture with its premultiplied copy and row runs, as the image table keeps it.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels, premultiplied;
  std::vector<CanvasRun> runs;
  std::vector<uint32_t> rowRuns;
  bool opaque = true;
  // The view points into this picture's vectors, so the picture must outlive it and stay unchanged
  // while it is in use.
  CanvasImage View() const {
    return CanvasImage{pixels.data(), premultiplied.data(), width,         height,
                       opaque,        runs.data(),          rowRuns.data()};
  }
};

// Builds the picture pixel by pixel, with the premultiplied copy alongside, then derives the row
// runs from the finished pixels. Without round every pixel is opaque.
Picture MakePicture(int w, int h, bool round) {
  Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A sprite: an opaque disc with a soft rim, transparent corners.
      double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
      // Distance inward from the circle's edge, measured at the pixel's centre; negative outside
      // the disc.
      double edge = w / 2.0 - std::sqrt(dx * dx + dy * dy);
      // The rim is three pixels wide at 85 alpha steps per pixel: an edge of 1.5 gives 127, and 3
      // or more gives 255.
      uint32_t a = !round ? 255u : edge >= 3 ? 255u : edge <= 0 ? 0u : uint32_t(edge * 85);
      // Red grows with x and green with y under a constant blue, so neighbouring pixels differ and
      // the picture is no flat fill.
      uint32_t px = a << 24 | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x60u;
      p.pixels.push_back(px);
      p.premultiplied.push_back(PremultiplyPixel(px));
      // A single pixel below full alpha makes the whole picture count as not opaque.
      p.opaque = p.opaque && a == 255;
    }
  CanvasFindRuns(p.pixels.data(), w, h, p.runs, p.rowRuns);
  return p;
}

struct Screen {
  // The parentheses matter: braces around these two values would make a vector of two pixels.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0xFF203040u);
  Canvas View() { return Canvas{pixels.data(), kWidth, kHeight, kWidth}; }
};

// Copies the straight pixels, not the premultiplied ones, because SDL's blend mode multiplies by
// alpha itself. The caller frees the surface.
SDL_Surface* SurfaceOf(const Picture& p) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < p.height; ++y) {
    // Copied row by row because the pitch is in bytes and may be larger than the width times four.
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &p.pixels[size_t(y) * p.width],
                size_t(p.width) * 4);
  }
  return s;
}

// Starts with the same colour as Screen, so both sides draw over equal backgrounds. The caller
// frees it.
SDL_Surface* ScreenSurface() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, 0xFF203040u);
  return s;
}

void BM_Memcpy_Fullscreen(benchmark::State& state) {
  std::vector<uint32_t> src(kWidth * kHeight, 0xFF112233u), dst(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    // Together these two lines make the compiler treat the pixels as read, so it can't drop the
    // copy. The other loops end the same way.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy_Fullscreen);

void BM_Canvas_OpaqueFullscreen(benchmark::State& state) {
  Picture background = MakePicture(kWidth, kHeight, false);
  Screen screen;
  for (auto _ : state) {
    CanvasBlit(screen.View(), 0, 0, background.View(), {0, 0, kWidth, kHeight}, false, false);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas_OpaqueFullscreen);

void BM_SDL_OpaqueFullscreen(benchmark::State& state) {
  // The picture is a temporary, which is fine because the surface holds its own copy of the
  // pixels.
  SDL_Surface* src = SurfaceOf(MakePicture(kWidth, kHeight, false));
  SDL_Surface* dst = ScreenSurface();
  // A surface with an alpha channel blends by default. Turning that off makes this a plain copy,
  // to match the opaque canvas blit.
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  for (auto _ : state) {
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SDL_OpaqueFullscreen);

void BM_Canvas_AlphaBlit150(benchmark::State& state) {
  Picture sprite = MakePicture(150, 150, true);
  Screen screen;
  for (auto _ : state) {
    // (640 - 150) / 2 = 245 and (480 - 150) / 2 = 165 centre the sprite. The screen is not
    // restored between passes, so the sprite is blended over its own earlier result, as in the SDL
    // version.
    CanvasBlit(screen.View(), 245, 165, sprite.View(), {0, 0, 150, 150}, true, false);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas_AlphaBlit150);

void BM_SDL_AlphaBlit150(benchmark::State& state) {
  SDL_Surface* src = SurfaceOf(MakePicture(150, 150, true));
  SDL_Surface* dst = ScreenSurface();
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  for (auto _ : state) {
    // Made anew on each pass because SDL_BlitSurface writes the clipped rectangle back into it.
    SDL_Rect at{245, 165, 150, 150};
    SDL_BlitSurface(src, nullptr, dst, &at);
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SDL_AlphaBlit150);

// The canvas takes radians, while SDL_RenderCopyEx takes the same angle as 30.0 degrees.
constexpr double kThirtyDegrees = std::numbers::pi / 6;

void BM_Canvas_RotatedBlit80(benchmark::State& state) {
  Picture sprite = MakePicture(80, 80, true);
  Screen screen;
  for (auto _ : state) {
    CanvasBlitRotated(screen.View(), 320, 240, sprite.View(), {0, 0, 80, 80}, 1.0, kThirtyDegrees,
                      true, false);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas_RotatedBlit80);

void BM_SDL_RotatedBlit80(benchmark::State& state) {
  SDL_Surface* src = SurfaceOf(MakePicture(80, 80, true));
  SDL_Surface* dst = ScreenSurface();
  // The renderer draws straight into dst, so the surface has to outlive it.
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(dst);
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, src);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);  // smooth, like ours
  for (auto _ : state) {
    // SDL wants the top left corner: 280 + 40 and 200 + 40 give the centre 320, 240 that the
    // canvas version passes. The null centre further on turns the sprite about its middle.
    SDL_Rect at{280, 200, 80, 80};
    SDL_RenderCopyEx(renderer, texture, nullptr, &at, 30.0, nullptr, SDL_FLIP_NONE);
    // SDL batches render commands. Without the flush the loop could time the queueing and not the
    // drawing.
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  // The texture belongs to the renderer, so it goes first, and the surface under the renderer goes
  // last.
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SDL_RotatedBlit80);

void BM_Canvas_SubtractFill(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    // Nothing resets the screen between passes, so each works on what the last one left.
    CanvasSubtractFill(screen.View(), 0, 0, kWidth, kHeight, 0xFFFFFFFFu, 3);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas_SubtractFill);

// One busy frame: background, twenty 100x100 sprites with alpha (some mirrored), two of them
// turned, and the fade box.
void BM_Canvas_TypicalFrame(benchmark::State& state) {
  Picture background = MakePicture(kWidth, kHeight, false);
  Picture sprite = MakePicture(100, 100, true);
  Screen screen;
  for (auto _ : state) {
    Canvas c = screen.View();
    // The opaque background covers the whole screen, so every frame starts from the same pixels
    // despite the fade at the end of the last.
    CanvasBlit(c, 0, 0, background.View(), {0, 0, kWidth, kHeight}, false, false);
    // Eighteen upright sprites here and two turned ones below make the twenty.
    for (int i = 0; i < 18; ++i) {
      // The steps scatter the sprites and push some over the sides, so clipping is measured too: i
      // = 0 lands at x = -20, and i = 6 at 562, which ends 22 pixels past the right edge. Every
      // third sprite is mirrored.
      CanvasBlit(c, (i * 97) % 600 - 20, (i * 53) % 420, sprite.View(), {0, 0, 100, 100}, true,
                 i % 3 == 0);
    }
    CanvasBlitRotated(c, 200, 300, sprite.View(), {0, 0, 100, 100}, 1.0, 0.4, true, false);
    CanvasBlitRotated(c, 450, 150, sprite.View(), {0, 0, 100, 100}, 1.2, 2.1, true, true);
    CanvasSubtractFill(c, 0, 0, kWidth, kHeight, 0xFFFFFFFFu, 96);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Canvas_TypicalFrame);

}  // namespace

BENCHMARK_MAIN();
