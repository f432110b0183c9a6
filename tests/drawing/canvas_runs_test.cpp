// The fast paths of image drawing: row runs and the image table's premultiplied copy must give
// exactly the pixels of the plain per-pixel routines.
#include "drawing/canvas_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/image_store.h"
#include "support/test_picture.h"

namespace {

using test_support::TestPicture;

// A picture built from stretches of transparent, opaque and part-transparent pixels of random
// lengths, so that every kind of run (and gaps of every length) appears.
TestPicture MakePicture(int width, int height, unsigned seed, int maxStretch) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const int kind = int(rng() % 3);
      const int length = 1 + int(rng() % unsigned(maxStretch));
      for (int i = 0; i < length && x < width; ++i, ++x) {
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
        pixels.push_back(alpha << 24 | (rng() & 0xFFFFFFu));
      }
    }
  }
  return TestPicture(width, height, std::move(pixels));
}

uint32_t Alpha(uint32_t px) {
  return px >> 24;
}

struct Shape {
  std::string name;
  int width, height, maxStretch;
};

const Shape kShapes[] = {
    {"long stretches", 97, 7, 40},
    {"short stretches", 61, 5, 9},
    {"single pixels", 33, 4, 2},
    {"narrower than a gap", 5, 3, 3},
};

TEST(CanvasRuns, CoverEveryVisiblePixelAndOnlyOpaqueOnesAsOpaque) {
  for (const Shape& shape : kShapes) {
    TestPicture p = MakePicture(shape.width, shape.height, 7, shape.maxStretch);
    std::vector<CanvasRun> runs;
    std::vector<uint32_t> rowRuns;
    CanvasFindRuns(p.pixels.data(), p.width, p.height, runs, rowRuns);
    ASSERT_EQ(rowRuns.size(), size_t(p.height) + 1) << shape.name;
    EXPECT_EQ(rowRuns.back(), runs.size()) << shape.name;
    for (int y = 0; y < p.height; ++y) {
      std::vector<int> covered(size_t(p.width), 0);
      int previousEnd = 0;
      for (uint32_t r = rowRuns[y]; r < rowRuns[y + 1]; ++r) {
        const CanvasRun& run = runs[r];
        ASSERT_LE(previousEnd, run.begin) << shape.name << " row " << y;
        ASSERT_LT(run.begin, run.end) << shape.name << " row " << y;
        ASSERT_LE(run.end, p.width) << shape.name << " row " << y;
        previousEnd = run.end;
        for (int x = run.begin; x < run.end; ++x) {
          covered[size_t(x)] = 1;
          if (run.opaque) {
            EXPECT_EQ(Alpha(p.pixels[size_t(y) * p.width + x]), 255u)
                << shape.name << " at " << x << "," << y;
          }
        }
      }
      for (int x = 0; x < p.width; ++x) {
        if (!covered[size_t(x)]) {
          EXPECT_EQ(Alpha(p.pixels[size_t(y) * p.width + x]), 0u)
              << shape.name << " uncovered at " << x << "," << y;
        }
      }
    }
  }
}

// Blits every region and position with and without the runs; the screens must be identical.
TEST(CanvasRuns, BlendingThroughRunsMatchesThePlainBlend) {
  constexpr int kW = 70, kH = 9;
  for (const Shape& shape : kShapes) {
    TestPicture p = MakePicture(shape.width, shape.height, 11, shape.maxStretch);
    std::vector<CanvasRun> runs;
    std::vector<uint32_t> rowRuns;
    CanvasFindRuns(p.pixels.data(), p.width, p.height, runs, rowRuns);
    const CanvasImage plain{p.pixels.data(), p.premultiplied.data(), p.width, p.height, false};
    CanvasImage fast = plain;
    fast.runs = runs.data();
    fast.rowRuns = rowRuns.data();
    const CanvasRect regions[] = {
        {0, 0, p.width, p.height},
        {3, 1, p.width / 2, 2},
        {-4, -1, p.width + 9, p.height + 3},
        {p.width - 2, 0, 7, p.height},
    };
    for (const CanvasRect& region : regions) {
      for (int x : {-30, -3, 0, 5, kW - 10}) {
        for (bool mirror : {false, true}) {
          std::vector<uint32_t> a(size_t(kW) * kH), b;
          for (size_t i = 0; i < a.size(); ++i) a[i] = 0xFF000000u | uint32_t(i * 2654435761u);
          b = a;
          CanvasBlit(Canvas{a.data(), kW, kH, kW}, x, 1, plain, region, true, mirror);
          CanvasBlit(Canvas{b.data(), kW, kH, kW}, x, 1, fast, region, true, mirror);
          ASSERT_EQ(a, b) << shape.name << " region " << region.x << "," << region.y << " "
                          << region.w << "x" << region.h << " at x " << x << " mirror " << mirror;
        }
      }
    }
  }
}

// Unturned and unscaled, a turned blend samples texels exactly; each pixel must then be the
// premultiplied texel plus the background weighted by 256 - alpha, truncated per channel.
TEST(CanvasRuns, TurnedBlendAddsTheBackgroundWeightedByTheRestOfAlpha) {
  TestPicture p = MakePicture(12, 10, 13, 4);
  const CanvasImage view{p.pixels.data(), p.premultiplied.data(), p.width, p.height, false};
  constexpr int kW = 40, kH = 40;
  std::vector<uint32_t> screen(size_t(kW) * kH);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = 0xFF000000u | uint32_t(i * 2246822519u);
  const std::vector<uint32_t> before = screen;
  CanvasBlitRotated(Canvas{screen.data(), kW, kH, kW}, 20, 20, view, {0, 0, 12, 10}, 1.0, 0.0, true,
                    false);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t at = size_t(y) * kW + x;
      uint32_t want = before[at];
      if (x >= 14 && x < 26 && y >= 15 && y < 25) {
        const uint32_t s = p.premultiplied[size_t(y - 15) * 12 + (x - 14)];
        want = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t d = (before[at] >> shift) & 0xFF;
          want |= (((s >> shift) & 0xFF) + d * (256 - (s >> 24)) / 256) << shift;
        }
      }
      ASSERT_EQ(screen[at], want) << x << "," << y;
    }
}

// A turned blend through the runs visits only the pixels whose sample can see a visible
// texel; every pixel must still be the one the plain sampler gives, at any turn and scale,
// mirrored or not, clipped at every edge, for sprites with transparent margins and holes.
TEST(CanvasRuns, TurnedBlendsSkipOnlyPixelsThatSeeNoVisibleTexel) {
  // A disc of random pixels in a transparent margin; the same picture empty but for one texel
  // in a corner (the farthest a visible texel can be) or nothing at all; and random stretches.
  TestPicture disc = MakePicture(30, 26, 17, 6);
  TestPicture corner = disc, empty = disc;
  for (int y = 0; y < disc.height; ++y)
    for (int x = 0; x < disc.width; ++x) {
      const size_t i = size_t(y) * disc.width + x;
      const double dx = x + 0.5 - disc.width / 2.0, dy = y + 0.5 - disc.height / 2.0;
      if (dx * dx + dy * dy > 10.0 * 10.0) disc.pixels[i] = disc.premultiplied[i] = 0;
      if (x != 1 || y != disc.height - 1) corner.pixels[i] = corner.premultiplied[i] = 0;
      empty.pixels[i] = empty.premultiplied[i] = 0;
    }
  corner.pixels[size_t(disc.height - 1) * disc.width + 1] = 0xC0FF8020u;
  corner.premultiplied[size_t(disc.height - 1) * disc.width + 1] = PremultiplyPixel(0xC0FF8020u);
  const TestPicture stretches = MakePicture(30, 26, 19, 7);
  const struct {
    const char* name;
    const TestPicture* picture;
  } pictures[] = {
      {"disc", &disc}, {"corner", &corner}, {"empty", &empty}, {"stretches", &stretches}};
  const CanvasRect whole{0, 0, 30, 26};
  const struct Case {
    const char* name;
    double cx, cy, scale, angle;
    CanvasRect region;
  } cases[] = {
      {"slight turn", 35, 25, 1, 0.05, whole},
      {"turned", 35, 25, 1, 1.1, whole},
      {"turned back", 35, 25, 1, -2.6, whole},
      {"quarter turn", 35, 25, 1, std::numbers::pi / 2, whole},
      {"off a quarter turn", 35.5, 24.5, 1, std::numbers::pi / 2 + 1e-3, whole},
      {"enlarged", 35, 25, 1.7, 0.7, whole},
      {"shrunk", 35, 25, 0.37, 2.2, whole},
      {"a part", 35, 25, 1.3, 0.4, {4, 3, 17, 19}},
      {"past the image", 35, 25, 1, 0.9, {-5, -4, 40, 33}},
      {"left edge", 4, 25, 1, 0.3, whole},
      {"right edge", 67, 25, 1.2, 4.0, whole},
      {"top edge", 35, 3, 1, 5.5, whole},
      {"bottom edge", 35, 47, 0.8, 1.9, whole},
      {"top left corner", 2, 1, 1.5, 0.6, whole},
      {"bottom right corner", 69, 49, 1, 3.3, whole},
      {"off the canvas", -40, 25, 1, 0.5, whole},
  };
  constexpr int kW = 70, kH = 50;
  for (const auto& picture : pictures) {
    const TestPicture& p = *picture.picture;
    std::vector<CanvasRun> runs;
    std::vector<uint32_t> rowRuns;
    CanvasFindRuns(p.pixels.data(), p.width, p.height, runs, rowRuns);
    const CanvasImage view{p.pixels.data(), p.premultiplied.data(), p.width, p.height, false,
                           runs.data(),     rowRuns.data()};
    for (const Case& c : cases)
      for (int mode = 0; mode < 4; ++mode) {
        const bool blend = mode & 1, mirror = mode & 2;
        std::vector<uint32_t> a(size_t(kW) * kH);
        for (size_t i = 0; i < a.size(); ++i) a[i] = 0xFF000000u | uint32_t(i * 2654435761u);
        std::vector<uint32_t> b = a;
        CanvasBlitRotated(Canvas{a.data(), kW, kH, kW}, c.cx, c.cy, view, c.region, c.scale,
                          c.angle, blend, mirror);
        CanvasBlitRotatedSampled(Canvas{b.data(), kW, kH, kW}, c.cx, c.cy, view, c.region, c.scale,
                                 c.angle, blend, mirror);
        ASSERT_EQ(a, b) << picture.name << ", " << c.name << (blend ? ", blend" : "")
                        << (mirror ? ", mirror" : "");
      }
  }
}

// Through the image table: its premultiplied pixels and runs (blending) and its straight
// pixels (copying) give the pixels a hand-made view gives, for an opaque and a part-transparent
// picture, plain and turned. The table builds them row by row, so a picture whose first rows
// are opaque is one of the cases.
TEST(CanvasRuns, StoredImagesDrawLikeTheirPixels) {
  TestPicture mixed = MakePicture(90, 40, 3, 30);
  TestPicture opaque = MakePicture(40, 40, 5, 30);
  for (uint32_t& px : opaque.pixels) px |= 0xFF000000u;
  opaque.premultiplied = opaque.pixels;
  // Blank (zero) pixels as most pictures have them, whole pages of them at the top, which the
  // table leaves out.
  TestPicture blank = mixed;
  for (size_t i = 0; i < blank.pixels.size(); ++i)
    if (i < 90 * 26 || Alpha(blank.pixels[i]) == 0) blank.pixels[i] = blank.premultiplied[i] = 0;
  TestPicture late = mixed;
  for (size_t i = 0; i < 90 * 21; ++i) late.premultiplied[i] = late.pixels[i] |= 0xFF000000u;
  for (const TestPicture* p : {&mixed, &opaque, &blank, &late}) {
    const int handle = AddImage("runs-test", p->width, p->height, p->pixels);
    const StoredImage* stored = GetStoredImage(handle);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->opaque, p == &opaque);
    const CanvasImage view = ViewOf(*stored);
    ASSERT_TRUE(std::equal(p->premultiplied.begin(), p->premultiplied.end(), view.premultiplied));
    const CanvasImage copyView = CopyViewOf(*stored);
    ASSERT_TRUE(std::equal(p->pixels.begin(), p->pixels.end(), copyView.pixels));
    const CanvasImage plain{p->pixels.data(), p->premultiplied.data(), p->width, p->height,
                            p == &opaque};
    constexpr int kW = 120, kH = 60;
    for (bool blend : {false, true}) {
      std::vector<uint32_t> a(size_t(kW) * kH, 0xFF204060u), b = a;
      const Canvas ca{a.data(), kW, kH, kW}, cb{b.data(), kW, kH, kW};
      CanvasBlit(ca, 7, 9, plain, {2, 3, 80, 30}, blend, true);
      CanvasBlit(cb, 7, 9, blend ? view : copyView, {2, 3, 80, 30}, blend, true);
      CanvasBlitRotated(ca, 60, 30, plain, {0, 0, 40, 40}, 1.0, std::numbers::pi / 7, blend, false);
      CanvasBlitRotated(cb, 60, 30, blend ? view : copyView, {0, 0, 40, 40}, 1.0,
                        std::numbers::pi / 7, blend, false);
      EXPECT_EQ(a, b) << (p == &opaque  ? "opaque"
                          : p == &blank ? "blank"
                          : p == &late  ? "late"
                                        : "mixed")
                      << " blend " << blend;
    }
  }
  ReleaseAllImages();
}

}  // namespace
