// The canvas's wide row routines (AVX2, wasm SIMD) against its base ones: the same draws, the
// same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/canvas_runs.h"
#include "support/test_picture.h"

namespace {

using test_support::TestPicture;

enum class Alphas { kDisc, kNoise, kOpaque };

// A sprite of random colours. kDisc: an opaque disc with a soft rim in transparent corners, some
// of its alphas scattered (0, 255 and in between); kNoise: every alpha random; kOpaque: all 255.
TestPicture MakePicture(int w, int h, Alphas alphas, std::mt19937& random) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
      const double edge = std::min(w, h) / 2.0 - std::sqrt(dx * dx + dy * dy);
      uint32_t a = edge >= 3 ? 255u : edge <= 0 ? 0u : uint32_t(edge * 85);
      const uint32_t r = random();
      if (r % 7 == 0 || alphas == Alphas::kNoise) a = r & 0xFF;
      if (alphas == Alphas::kOpaque) a = 255;
      pixels.push_back(a << 24 | (r >> 8 & 0xFFFFFFu));
    }
  }
  TestPicture p(w, h, std::move(pixels));
  p.FindRuns();
  return p;
}

// The screen after each of a run of draws of every kind the routines serve, on a noisy
// background, with the chosen routines: plain and mirrored blits clipped at every edge, turned
// and scaled blits (quarter turns too, whose rows read texels directly), and subtractive boxes of
// odd widths. Each screen is kept as a hash of its pixels, the last one whole.
struct Drawn {
  std::vector<uint64_t> hashes;
  std::vector<uint32_t> screen;
};

Drawn DrawAll(CanvasRoutines routines) {
  CanvasUseRoutines(routines);
  constexpr int kW = 203, kH = 151;
  std::mt19937 random(7);
  std::vector<uint32_t> screen(size_t(kW) * kH);
  for (uint32_t& px : screen) px = random() | 0xFF000000u;
  const Canvas canvas{screen.data(), kW, kH, kW};
  Drawn drawn;
  auto drew = [&] {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (uint32_t px : screen) hash = (hash ^ px) * 1099511628211ull;
    drawn.hashes.push_back(hash);
  };
  const TestPicture sprites[] = {
      MakePicture(80, 80, Alphas::kDisc, random), MakePicture(37, 29, Alphas::kDisc, random),
      MakePicture(101, 67, Alphas::kNoise, random), MakePicture(64, 48, Alphas::kOpaque, random)};
  for (const TestPicture& sprite : sprites) {
    const CanvasImage image = sprite.View();
    const CanvasRect whole{0, 0, sprite.width, sprite.height};
    for (int x : {-50, -3, 0, 17, 120, 190}) {
      for (bool mirror : {false, true}) {
        CanvasBlit(canvas, x, x / 2 - 10, image, whole, true, mirror);
        drew();
        CanvasBlit(canvas, x + 5, kH - 40, image, CanvasRect{3, 2, 30, 25}, true, mirror);
        drew();
        CanvasBlit(canvas, kW - x - 20, 60, image, whole, false, mirror);
        drew();
      }
    }
    for (int turn = 0; turn < 24; ++turn) {
      const double angle = turn * std::numbers::pi / 12 + (turn % 5) * 0.013;
      for (double scale : {1.0, 0.5, 1.37}) {
        const double cx = 20 + turn * 7.3, cy = 30 + turn * 4.9;
        CanvasBlitRotated(canvas, cx, cy, image, whole, scale, angle, true, turn % 2 == 1);
        drew();
        CanvasBlitRotated(canvas, cy, cx, image, CanvasRect{5, 4, 20, 19}, scale, -angle, true,
                          false);
        drew();
        CanvasBlitRotated(canvas, kW - cx, kH - cy, image, whole, scale, angle, false, false);
        drew();
      }
    }
    CanvasSubtractFill(canvas, 3, 5, kW - 1, kH - 7, 0xFF8040C0u, 37);
    drew();
    CanvasSubtractFill(canvas, 0, 0, 29, kH, 0xFFFFFFFFu, 200);
    drew();
  }
  CanvasUseRoutines(CanvasRoutines::kWidest);
  drawn.screen = screen;
  return drawn;
}

TEST(CanvasRoutines, WideRoutinesDrawTheSamePixelsAsTheBaseRoutines) {
  if (!CanvasUseRoutines(CanvasRoutines::kWidest)) {
    GTEST_SKIP() << "no wide routines on this machine or build";
  }
  const Drawn base = DrawAll(CanvasRoutines::kBase);
  const Drawn widest = DrawAll(CanvasRoutines::kWidest);
  ASSERT_EQ(base.hashes.size(), widest.hashes.size());
  for (size_t i = 0; i < base.hashes.size(); ++i) {
    ASSERT_EQ(base.hashes[i], widest.hashes[i]) << "the screens first differ after draw " << i;
  }
  // The draws did draw: most of the background is gone.
  std::mt19937 random(7);
  int kept = 0;
  for (uint32_t px : base.screen) kept += px == (random() | 0xFF000000u);
  EXPECT_LT(kept, int(base.screen.size()) / 4);
}

}  // namespace
