// Pixel tests of the software canvas and of the drawing calls on the back buffer.
#include "drawing/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "drawing/backbuffer.h"
#include "drawing/image_store.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "support/test_picture.h"

namespace {

// Checks canvas drawing pixel by pixel, then the drawing calls that take image handles and paint
// the shared back buffer. The canvas tests draw into a small buffer, usually ringed with guard
// pixels, and compare the result with hand-worked values, a slow per-pixel reference or a second
// routine given the same arguments. Where the floating-point blend is the reference, a channel may
// differ by one; elsewhere the comparison is mostly exact. The back buffer, blend mode and image
// store outlive a single test, so each drawing-call test sets the blend mode and repaints the
// screen before it looks at pixels.
constexpr uint32_t kGuard = 0x5A5A5A5Au;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A canvas inside a larger buffer whose border must never be written.
struct GuardedCanvas {
  // A stray write up to eight pixels past an edge still lands in allocated memory, where
  // GuardIntact can find it.
  static constexpr int kBorder = 8;
  GuardedCanvas(int w, int h, uint32_t fill = 0xFF000000u)
      : width(w),
        height(h),
        stride(w + 2 * kBorder),
        buffer(size_t(stride) * (h + 2 * kBorder), kGuard) {
    // The whole buffer starts as guard value, and only the inner area is then painted. A 7 by 6
    // canvas gets a stride of 23 and 22 rows, 506 pixels in all.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x, y) = fill;
  }
  Canvas View() {
    // The view starts at the first inner pixel but keeps the full stride, so stepping down a row
    // skips both side borders. It points into buffer, so it must not be used after this object is
    // gone.
    return Canvas{&buffer[size_t(kBorder) * stride + kBorder], width, height, stride};
  }
  // Coordinates count from the canvas corner, not the buffer corner, and are not checked. Values
  // from -8 to width + 7 (or height + 7) stay inside the buffer.
  uint32_t& At(int x, int y) { return buffer[size_t(y + kBorder) * stride + x + kBorder]; }
  bool GuardIntact() const {
    for (int y = 0; y < height + 2 * kBorder; ++y)
      for (int x = 0; x < stride; ++x) {
        // Here x and y are buffer coordinates, so the canvas begins at kBorder rather than at 0.
        bool inside = x >= kBorder && x < kBorder + width && y >= kBorder && y < kBorder + height;
        if (!inside && buffer[size_t(y) * stride + x] != kGuard) return false;
      }
    return true;
  }
  // Members are initialised in the order they are declared, and the size of buffer is computed
  // from stride, so stride must stay ahead of it.
  int width, height, stride;
  std::vector<uint32_t> buffer;
};

using test_support::TestPicture;

// Distinct pixels with a spread of alphas (0, 255 and in between).
TestPicture PatternImage(int w, int h) {
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Diagonals cycle through opaque, transparent and partial alpha, so neighbouring pixels take
      // different blend paths. Pixel (2, 0) has remainder 2 and gets alpha 40 + 20 * 2 = 80, which
      // makes it 0x50460A4D.
      uint32_t alpha = (x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 0 : 40 + 20 * x;
      px.push_back(alpha << 24 | uint32_t(10 + 30 * x) << 16 | uint32_t(10 + 30 * y) << 8 | 77u);
    }
  return TestPicture(w, h, px);
}

// "Over" in floating point, for comparison with the integer blend.
uint32_t ReferenceOver(uint32_t s, uint32_t d) {
  double a = (s >> 24) / 255.0;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The source's alpha channel counts as 255 instead of its own value, so an opaque destination
    // stays opaque: alpha 128 over 255 gives 128 + 127 = 255.
    double sc = shift == 24 ? 255.0 : double((s >> shift) & 0xFF);
    double dc = double((d >> shift) & 0xFF);
    out |= uint32_t(std::lround(sc * a + dc * (1 - a))) << shift;
  }
  return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Channels are compared one by one, because a difference of one in a high channel would be
    // huge in the packed number. The casts to int keep the subtraction from wrapping when b's
    // channel is larger.
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

TEST(CanvasBlit, BlendsStraightAlphaOverTheDestination) {
  // Expected values follow s * a + d * (1 - a) per channel. For half red over blue, red is 255 *
  // 128 / 255 = 128 (0x80) and blue is 255 * 127 / 255 = 127 (0x7F).
  struct Case {
    uint32_t src, dst, expected;
  } cases[] = {
      {0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu},  // half red over blue
      {0x00FFFFFFu, 0xFF123456u, 0xFF123456u},  // transparent: untouched
      {0xFF00FF00u, 0xFF123456u, 0xFF00FF00u},  // opaque: copied
      {0x40FFFFFFu, 0xFF000000u, 0xFF404040u},
  };
  for (const Case& c : cases) {
    TestPicture img(1, 1, {c.src});
    GuardedCanvas canvas(1, 1, c.dst);
    // The last two arguments are blend and mirror, in that order.
    CanvasBlit(canvas.View(), 0, 0, img.View(), {0, 0, 1, 1}, true, false);
    EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << c.src << " over " << c.dst;
  }
}

TEST(CanvasBlit, WideRowsBlendLikeSinglePixels) {
  // Rows long enough for the vector path, with a tail; every alpha from 0 to 255 appears.
  std::vector<uint32_t> px;
  for (uint32_t a = 0; a < 256; ++a)
    px.push_back(a << 24 | (a * 7 & 0xFF) << 16 | 0x00C0u | (255 - a));
  for (bool mirror : {false, true}) {
    TestPicture img(256, 1, px);
    GuardedCanvas canvas(253, 1, 0xFF3080F0u);
    // Starting at -3 cuts three columns off the left, and the remaining 253 fill the canvas
    // exactly. The odd width leaves a tail after any even number of pixels per vector step.
    CanvasBlit(canvas.View(), -3, 0, img.View(), {0, 0, 256, 1}, true, mirror);
    for (int x = 0; x < 253; ++x) {
      // Canvas column 0 shows picture column 3, or 252 when mirrored. The plain pass therefore
      // loses alphas 0 to 2 and the mirrored one 253 to 255, and the two together still cover
      // every alpha.
      uint32_t s = px[mirror ? 255 - (x + 3) : x + 3];
      EXPECT_TRUE(Near(canvas.At(x, 0), ReferenceOver(s, 0xFF3080F0u), 1))
          << "x " << x << " mirror " << mirror << std::hex << " got " << canvas.At(x, 0);
    }
    EXPECT_TRUE(canvas.GuardIntact());
  }
}

TEST(CanvasBlit, OpaqueCopyIgnoresAlpha) {
  TestPicture img(2, 1, {0x00112233u, 0x80445566u});
  GuardedCanvas canvas(2, 1);
  // With blending off, even the pixel with alpha 0 must be written, and both results get alpha
  // 255.
  CanvasBlit(canvas.View(), 0, 0, img.View(), {0, 0, 2, 1}, false, false);
  EXPECT_EQ(canvas.At(0, 0), 0xFF112233u);
  EXPECT_EQ(canvas.At(1, 0), 0xFF445566u);
}

TEST(CanvasBlit, MirrorFlipsTheRegionLeftToRight) {
  TestPicture img(4, 1, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
  GuardedCanvas canvas(6, 1, 0xFF000000u);
  // The region is columns 1 to 3, holding 2, 3 and 4. The flip happens within the region, not the
  // whole image, so 4, 3, 2 land on canvas columns 1 to 3 and the value 1 never shows.
  CanvasBlit(canvas.View(), 1, 0, img.View(), {1, 0, 3, 1}, false, true);
  std::vector<uint32_t> row;
  row.reserve(6);
  for (int x = 0; x < 6; ++x) row.push_back(canvas.At(x, 0) & 0xFF);
  EXPECT_EQ(row, (std::vector<uint32_t>{0, 4, 3, 2, 0, 0}));
}

// Unclipped meaning of a blit: every pixel of the region lands at its place, or nowhere.
void ReferenceBlit(GuardedCanvas& canvas, int x, int y, const TestPicture& img, CanvasRect r,
                   bool blend, bool mirror) {
  for (int j = 0; j < r.h; ++j)
    for (int i = 0; i < r.w; ++i) {
      int sx = r.x + i, sy = r.y + j;
      // The mirrored place is counted from the full region width, before any clipping. In a region
      // 4 wide, column 0 lands at x + 3 even if other columns are missing from the image or fall
      // off the canvas.
      int dx = x + (mirror ? r.w - 1 - i : i), dy = y + j;
      // Parts of the region that lie outside the image leave the canvas as it was; they are not
      // drawn as black or as repeated edge pixels.
      if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
      if (dx < 0 || dy < 0 || dx >= canvas.width || dy >= canvas.height) continue;
      uint32_t s = img.pixels[size_t(sy) * img.width + sx];
      uint32_t& d = canvas.At(dx, dy);
      d = blend ? ReferenceOver(s, d) : (s | 0xFF000000u);
    }
}

TEST(CanvasBlit, ClipsAtEveryEdgeOfCanvasAndImage) {
  const TestPicture img = PatternImage(6, 5);
  // The last two regions reach past the image, one at its top left and one at its bottom right, so
  // image clipping is exercised together with canvas clipping.
  const CanvasRect regions[] = {{0, 0, 6, 5}, {1, 1, 4, 3}, {-2, -1, 5, 4}, {3, 2, 6, 6}};
  for (const CanvasRect& r : regions)
    for (int mode = 0; mode < 4; ++mode)
      for (int y = -7; y <= 8; ++y)
        for (int x = -8; x <= 9; ++x) {
          // Bit 0 of mode is blend and bit 1 is mirror, so four modes cover each combination. The
          // offsets around them run from fully off one side of the canvas to fully off the other.
          bool blend = mode & 1, mirror = mode & 2;
          GuardedCanvas got(7, 6, 0xFF204060u), want(7, 6, 0xFF204060u);
          CanvasBlit(got.View(), x, y, img.View(), r, blend, mirror);
          ReferenceBlit(want, x, y, img, r, blend, mirror);
          ASSERT_TRUE(got.GuardIntact()) << x << "," << y;
          for (int py = 0; py < 6; ++py)
            for (int px = 0; px < 7; ++px)
              ASSERT_TRUE(Near(got.At(px, py), want.At(px, py), 1))
                  << "at " << x << "," << y << " region " << r.x << "," << r.y << " mode " << mode
                  << " pixel " << px << "," << py;
        }
}

// An opaque picture as wide as a canvas whose rows touch (stride = width) is copied as one block:
// the rows land where they belong, clipped above and below, and nothing outside is written.
TEST(CanvasBlit, OpaqueRowsAsWideAsTheCanvasLandClipped) {
  constexpr int kW = 9, kH = 6;
  std::vector<uint32_t> opaque;
  opaque.reserve(kW * (kH + 3));
  // Pixels are numbered from 1, so no picture pixel equals the black background and a row that
  // lands in the wrong place shows up.
  for (int i = 0; i < kW * (kH + 3); ++i) opaque.push_back(0xFF000000u | uint32_t(i + 1));
  const TestPicture img(kW, kH + 3, opaque);
  // The picture is 9 rows high and the canvas 6, so y runs from -10, wholly above, to 7, wholly
  // below.
  for (int y = -(kH + 4); y <= kH + 1; ++y) {
    // One guard row above the canvas and one below.
    std::vector<uint32_t> buffer(size_t(kW) * (kH + 2), kGuard);
    // The canvas is built by hand because the side borders of GuardedCanvas would make the stride
    // larger than the width. Only whole guard rows above and below are possible here.
    const Canvas canvas{&buffer[kW], kW, kH, kW};
    for (int i = 0; i < kW * kH; ++i) canvas.pixels[i] = 0xFF000000u;
    CanvasBlit(canvas, 0, y, img.View(), {0, 0, kW, kH + 3}, false, false);
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(buffer[size_t(x)], kGuard);
      ASSERT_EQ(buffer[size_t(kW) * (kH + 1) + x], kGuard);
    }
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px) {
        // At y = -2, canvas row 0 shows picture row 2. Rows the picture doesn't reach must keep
        // the black background.
        const int sy = py - y;
        const uint32_t want = sy >= 0 && sy < kH + 3 ? opaque[size_t(sy) * kW + px] : 0xFF000000u;
        ASSERT_EQ(canvas.pixels[py * kW + px], want)
            << "at y " << y << " pixel " << px << "," << py;
      }
  }
}

TEST(CanvasBlitRotated, UnturnedEvenRegionMatchesThePlainBlit) {
  const TestPicture img = PatternImage(8, 6);
  for (bool mirror : {false, true}) {
    GuardedCanvas rotated(40, 40), plain(40, 40);
    // The rotated blit takes the centre of the region, the plain one its top left corner: 20 - 8 /
    // 2 = 16 and 20 - 6 / 2 = 17. Even sizes put that corner on a whole pixel, so no sample falls
    // between texels.
    CanvasBlitRotated(rotated.View(), 20, 20, img.View(), {0, 0, 8, 6}, 1.0, 0.0, true, mirror);
    CanvasBlit(plain.View(), 16, 17, img.View(), {0, 0, 8, 6}, true, mirror);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_TRUE(Near(rotated.At(x, y), plain.At(x, y), 1)) << x << "," << y;
  }
}

TEST(CanvasBlitRotated, QuarterTurnIsClockwiseAboutTheCentre) {
  const TestPicture img = PatternImage(8, 8);
  GuardedCanvas canvas(40, 40);
  CanvasBlitRotated(canvas.View(), 20, 20, img.View(), {0, 0, 8, 8}, 1.0, std::numbers::pi / 2,
                    false, false);
  // Clockwise on screen: the image's right edge goes to the bottom, its top row to the right.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The 8 by 8 region centred on 20 covers 16 to 23 both ways. Canvas pixel (23, 16) must show
      // image row 0, column 0: the top left corner has moved to the top right.
      bool inside = x >= 16 && x < 24 && y >= 16 && y < 24;
      uint32_t want =
          inside ? img.pixels[size_t(23 - x) * 8 + (y - 16)] | 0xFF000000u : 0xFF000000u;
      ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
    }
}

TEST(CanvasBlitRotated, SmallTurnMovesTheRightEndDown) {
  // A bar with a red right end, turned 30 degrees: the red lands below and right of the centre.
  std::vector<uint32_t> px(20 * 2, kBlue);
  // The red columns 18 and 19 span 8 to 10 texels right of the bar's middle. Their centre at 9,
  // doubled by the scale, gives the distance 18 used below.
  for (int y = 0; y < 2; ++y) px[size_t(y) * 20 + 18] = px[size_t(y) * 20 + 19] = kRed;
  TestPicture bar(20, 2, px);
  GuardedCanvas canvas(60, 60);
  CanvasBlitRotated(canvas.View(), 30, 30, bar.View(), {0, 0, 20, 2}, 2.0, std::numbers::pi / 6,
                    true, false);
  // The red end's middle at distance 18 (scaled) from the centre, 30 degrees below the x axis.
  int rx = 30 + int(std::lround(18 * std::cos(std::numbers::pi / 6)));
  // The point works out as (46, 39), since 18 * cos 30° is about 15.6 and 18 * sin 30° is 9.
  // Screen y grows downwards, so a clockwise turn adds to it.
  int ry = 30 + int(std::lround(18 * std::sin(std::numbers::pi / 6)));
  EXPECT_TRUE(Near(canvas.At(rx, ry), kRed, 8)) << std::hex << canvas.At(rx, ry);
  // The same point reflected above the centre must still be background, which fails if the turn
  // goes the other way.
  EXPECT_EQ(canvas.At(rx, 60 - ry), 0xFF000000u);
  EXPECT_EQ(canvas.At(30, 30), kBlue);
}

TEST(CanvasBlitRotated, SamplesBilinearly) {
  // Black to white, scaled 8 times: a ramp, not two blocks, in whichever direction it points.
  // Three rows, so that the middle row is sampled away from the region's fading edge.
  TestPicture img(2, 3,
                  {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu});
  for (int mode = 0; mode < 2; ++mode)
    for (bool turned : {false, true}) {
      GuardedCanvas canvas(40, 40);
      CanvasBlitRotated(canvas.View(), 20, 20, img.View(), {0, 0, 2, 3}, 8.0,
                        turned ? std::numbers::pi / 2 : 0.0, mode == 1, false);
      // Reads the grey level along the ramp. A clockwise quarter turn sends the white right end to
      // the bottom, so the ramp still rises with the coordinate, now down column 20.
      auto grey = [&](int along) {
        return int(turned ? canvas.At(20, along) & 0xFF : canvas.At(along, 20) & 0xFF);
      };
      // Pixel centres 19.5 and 20.5 sit 7/16 and 9/16 of the way from one texel to the other.
      EXPECT_NEAR(grey(19), 255 * 7 / 16.0, 1.0) << mode << turned;
      // At scale 8 the texel centres lie at 16 and 24. The centre of pixel 20 is 20.5, and (20.5 -
      // 16) / 8 = 9/16.
      EXPECT_NEAR(grey(20), 255 * 9 / 16.0, 1.0) << mode << turned;
      // Pixels 16 to 23 have their centres between the two texel centres, where each step must be
      // strictly brighter than the last.
      for (int i = 16; i < 23; ++i) EXPECT_LT(grey(i), grey(i + 1)) << i;
    }
}

TEST(CanvasBlitRotated, ScaledOpaqueRegionCoversExactlyItsBox) {
  TestPicture img(2, 2, std::vector<uint32_t>(4, kRed));
  GuardedCanvas canvas(20, 20);
  CanvasBlitRotated(canvas.View(), 10, 10, img.View(), {0, 0, 2, 2}, 2.0, 0.0, false, false);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // A 2 by 2 region doubled is 4 by 4, so around 10 it covers 8 to 11. The comparison is
      // exact: without blending, no edge pixel may be mixed with the background.
      bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
      ASSERT_EQ(canvas.At(x, y), inside ? kRed : 0xFF000000u) << x << "," << y;
    }
}

TEST(CanvasBlitRotated, ClipsAndIgnoresDegenerateArguments) {
  const TestPicture img = PatternImage(9, 7);
  // The cases put turned pictures at the corners and then try extreme, zero, negative, NaN and
  // infinite values. A centre of 1e300 doesn't fit an int, and converting such a value directly is
  // undefined in C++. Only the border is checked, not what is drawn.
  struct Case {
    double cx, cy, scale, angle;
    CanvasRect region;
  } cases[] = {
      {0, 0, 1, 0.3, {0, 0, 9, 7}},        {31, 0, 2, 1.0, {0, 0, 9, 7}},
      {0, 23, 3, -2.0, {0, 0, 9, 7}},      {31, 23, 1.5, 4.0, {0, 0, 9, 7}},
      {-5, 12, 1, 0.1, {0, 0, 9, 7}},      {16, 12, 1e6, 0.7, {0, 0, 9, 7}},
      {16, 12, 1e-12, 0.7, {0, 0, 9, 7}},  {16, 12, 0, 0, {0, 0, 9, 7}},
      {16, 12, -1, 0, {0, 0, 9, 7}},       {16, 12, NAN, 0, {0, 0, 9, 7}},
      {16, 12, 1, INFINITY, {0, 0, 9, 7}}, {1e300, 12, 1, 0, {0, 0, 9, 7}},
      {16, 12, 2, 0.5, {-4, -3, 20, 20}},  {16, 12, 2, 0.5, {50, 50, 4, 4}},
  };
  for (const Case& c : cases)
    for (int mode = 0; mode < 4; ++mode) {
      GuardedCanvas canvas(32, 24);
      CanvasBlitRotated(canvas.View(), c.cx, c.cy, img.View(), c.region, c.scale, c.angle, mode & 1,
                        mode & 2);
      EXPECT_TRUE(canvas.GuardIntact()) << c.cx << "," << c.cy << " scale " << c.scale;
    }
}

TEST(CanvasBlitRotated, WholeTexelStepsMatchTheSampledPixelsExactly) {
  // Unturned, mirrored, quarter and half turns, unscaled and shrunk by whole factors: where
  // every pixel falls on a texel centre the blit reads texels directly and must give the very
  // pixels that sampling gives, also off those centres, at every edge of canvas and image.
  const double kQuarter = 6.283185307 * 0.25;  // the turn a stage item makes in a step
  // The centre decides whether pixels meet texel centres. A 17 by 13 region centred on (20.5,
  // 15.5) has its corner at (12, 9), on whole pixels; centred on (20, 15) the corner is (11.5,
  // 8.5), and samples fall between texels.
  struct Case {
    const char* name;
    double cx, cy, scale, angle;
    CanvasRect region;
  } cases[] = {
      {"plain", 20, 15, 1, 0, {0, 0, 18, 14}},
      {"odd region on a half pixel", 20.5, 15.5, 1, 0, {1, 1, 17, 13}},
      {"odd region off centre", 20, 15, 1, 0, {1, 1, 17, 13}},
      {"quarter turn", 20, 15, 1, kQuarter, {0, 0, 18, 14}},
      {"exact quarter turn", 20, 15, 1, std::numbers::pi / 2, {2, 0, 14, 14}},
      {"half turn", 20, 15, 1, 2 * kQuarter, {0, 0, 18, 14}},
      {"three quarters", 20, 15, 1, 3 * kQuarter, {0, 0, 18, 14}},
      {"full turn", 20, 15, 1, 4 * kQuarter, {0, 0, 18, 14}},
      {"turned back", 20, 15, 1, -kQuarter, {0, 0, 18, 14}},
      {"half size", 20, 15, 0.5, 0, {0, 0, 17, 13}},
      {"third size, half turn", 20, 15, 1.0 / 3, std::numbers::pi, {0, 0, 18, 13}},
      {"double size", 20, 15, 2, 0, {0, 0, 18, 14}},
      {"slight turn", 20, 15, 1, 0.01, {0, 0, 18, 14}},
      {"left edge", 3, 15, 1, 0, {0, 0, 18, 14}},
      {"right edge", 38, 15, 1, 0, {0, 0, 18, 14}},
      {"top edge", 20, 2, 1, kQuarter, {0, 0, 18, 14}},
      {"bottom edge", 20, 29, 1, 2 * kQuarter, {0, 0, 18, 14}},
      {"top left corner", 1, 1, 1, 0, {0, 0, 18, 14}},
      {"bottom right corner", 40, 30, 1, 3 * kQuarter, {0, 0, 18, 14}},
      {"off the canvas", -30, 15, 1, 0, {0, 0, 18, 14}},
      {"region past the image", 20, 15, 1, 0, {-3, -2, 24, 20}},
      {"region past the image, turned", 20, 15, 1, kQuarter, {6, 4, 20, 16}},
      {"region off the image", 20, 15, 1, 0, {30, 0, 8, 8}},
  };
  // One picture mixes alphas and the other is opaque throughout, so both kinds are compared under
  // each mode.
  const TestPicture images[] = {PatternImage(18, 14),
                                TestPicture(18, 14, std::vector<uint32_t>(18 * 14, 0xFF336699u))};
  for (const Case& c : cases)
    for (const TestPicture& img : images)
      for (int mode = 0; mode < 4; ++mode) {
        const bool blend = mode & 1, mirror = mode & 2;
        GuardedCanvas direct(41, 31), sampled(41, 31);
        // The background varies with position, so blending over the wrong pixel changes the
        // result. Both ramps fit in a byte: 40 * 6 and 30 * 8 are each 240.
        for (int y = 0; y < 31; ++y)
          for (int x = 0; x < 41; ++x)
            direct.At(x, y) = sampled.At(x, y) =
                0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8);
        CanvasBlitRotated(direct.View(), c.cx, c.cy, img.View(), c.region, c.scale, c.angle, blend,
                          mirror);
        CanvasBlitRotatedSampled(sampled.View(), c.cx, c.cy, img.View(), c.region, c.scale, c.angle,
                                 blend, mirror);
        ASSERT_TRUE(direct.GuardIntact()) << c.name;
        // Whole buffers are compared, borders included. As the direct one's guard is already known
        // to be intact, equality shows the same for the sampled one.
        ASSERT_EQ(direct.buffer, sampled.buffer)
            << c.name << (img.opaque ? " opaque" : "") << (blend ? " blend" : "")
            << (mirror ? " mirror" : "");
      }
}

TEST(CanvasFill, SubtractsEachChannelDownToZero) {
  // Each colour channel loses channel * strength / 255, while alpha stays at 255. In the fourth
  // case green goes from 0xF0 to 0xB0, and red and blue would fall below zero and stop there.
  struct Case {
    uint32_t dst, colour;
    int strength;
    uint32_t expected;
  } cases[] = {
      {0xFF808080u, 0xFFFFFFFFu, 255, 0xFF000000u},
      {0xFF808080u, 0xFFFFFFFFu, 64, 0xFF404040u},
      {0xFF808080u, 0xFFFF0000u, 128, 0xFF008080u},  // only red, 255*128/255 = 128
      {0xFF10F020u, 0xFF204060u, 255, 0xFF00B000u},  // below zero stops at zero
      {0xFF808080u, 0xFFFFFFFFu, 0, 0xFF808080u},
      {0xFF808080u, 0xFF646464u, 100, 0xFF595959u},  // 100*100/255 = 39 (rounded down)
  };
  for (const Case& c : cases) {
    GuardedCanvas canvas(13, 2, c.dst);  // vector body and tail
    CanvasSubtractFill(canvas.View(), 0, 0, 13, 2, c.colour, c.strength);
    for (int x = 0; x < 13; ++x) EXPECT_EQ(canvas.At(x, 1), c.expected) << std::hex << c.colour;
  }
}

TEST(CanvasFill, BoxIsHalfOpenAndClipped) {
  // Besides boxes that overhang an edge, the list holds one of zero width, one with its corners
  // swapped and one wholly left of the canvas; these three must draw nothing.
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{1, 1, 3, 4}, {-5, -5, 2, 3}, {4, 3, 50, 50},        {3, 3, 3, 5},
               {4, 4, 1, 1}, {-9, 0, -1, 5}, {-100, -100, 100, 100}};
  for (const Case& c : cases)
    for (bool subtract : {false, true}) {
      GuardedCanvas canvas(6, 5, 0xFFFFFFFFu);
      if (subtract) {
        // Subtracting white at full strength from a white canvas leaves opaque black, the colour
        // the plain fill writes, so one expectation serves both.
        CanvasSubtractFill(canvas.View(), c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFFu, 255);
      } else {
        CanvasFill(canvas.View(), c.x1, c.y1, c.x2, c.y2, 0xFF000000u);
      }
      ASSERT_TRUE(canvas.GuardIntact());
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
          bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
          EXPECT_EQ(canvas.At(x, y), inside ? 0xFF000000u : 0xFFFFFFFFu)
              << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << x << "," << y;
        }
    }
}

// The drawing calls on the back buffer.
uint32_t BackPixel(int x, int y) {
  // Rows of the back buffer follow each other without padding, so the screen width is the stride.
  return BackBufferPixels()[y * kScreenWidth + x];
}

TEST(DrawCalls, SubtractiveModeAppliesToBoxesUntilSwitchedOff) {
  SetBlendMode(0, 0);
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(200, 100, 50));
  EXPECT_EQ(BackPixel(639, 479), 0xFFC86432u);
  // Mode 3 subtracts. At strength 255 the box takes 60 from each of 200, 100 and 50, giving 140
  // (0x8C), 40 (0x28) and 0.
  SetBlendMode(3, 300);  // clamped to 255
  FillBox(0, 0, 10, 10, MakeColor(60, 60, 60));
  EXPECT_EQ(BackPixel(5, 5), 0xFF8C2800u);
  SetBlendMode(3, -7);  // clamped to 0: no change
  FillBox(0, 0, 10, 10, MakeColor(255, 255, 255));
  EXPECT_EQ(BackPixel(5, 5), 0xFF8C2800u);
  // The mode holds for later calls until it is changed, so it has to be reset before the next box
  // can overwrite pixels again.
  SetBlendMode(0, 0);
  FillBox(0, 0, 10, 10, MakeColor(1, 2, 3));
  EXPECT_EQ(BackPixel(5, 5), 0xFF010203u);
  // The box ends before column and row 10, so this pixel still has the colour of the first fill.
  EXPECT_EQ(BackPixel(10, 10), 0xFFC86432u);
}

TEST(DrawCalls, InvalidHandlesDrawNothing) {
  // The handle is valid when handed out and turns stale when the images are freed, so the loop
  // below tries a once-good number beside ones that are negative or far too large.
  int held = AddImage("held.png", 2, 2, std::vector<uint32_t>(4, kRed));
  FreeAllImages(0);
  SetBlendMode(0, 0);
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(9, 9, 9));
  // A copy of the full screen lets the final comparison catch a stray write anywhere, not just
  // near the draw positions.
  std::vector<uint32_t> before(BackBufferPixels(),
                               BackBufferPixels() + kScreenWidth * kScreenHeight);
  for (int handle : {-1, held, held + 1, 1 << 30}) {
    EXPECT_EQ(DrawImage(0, 0, handle, 1), -1);
    EXPECT_EQ(DrawImageRegion(0, 0, 0, 0, 2, 2, handle, 0, 1), -1);
    EXPECT_EQ(DrawImageRegionRotated(5, 5, 0, 0, 2, 2, 1.0, 0.5, handle, 1, 0), -1);
    int w = 7, h = 7;
    EXPECT_EQ(GetImageSize(handle, &w, &h), -1);
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), BackBufferPixels()));
}

TEST(DrawCalls, ImagesDrawThroughTheirHandles) {
  int image = AddImage("pair.png", 2, 1, {0xFF0000FFu, 0x80FF0000u});
  int w = 0, h = 0;
  ASSERT_EQ(GetImageSize(image, &w, &h), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  SetBlendMode(0, 0);
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 0));
  EXPECT_EQ(DrawImage(638, 479, image, 1), 0);  // clipped at the corner
  EXPECT_EQ(BackPixel(638, 479), 0xFF0000FFu);
  // Half red over black: 255 * 128 / 255 = 128 (0x80), with alpha still 255.
  EXPECT_EQ(BackPixel(639, 479), 0xFF800000u);
  // Here the last two arguments turn blending off and mirroring on. The half-transparent red pixel
  // therefore comes first and is written fully opaque.
  EXPECT_EQ(DrawImageRegion(0, 0, 0, 0, 2, 1, image, 0, 1), 0);
  EXPECT_EQ(BackPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(1, 0), 0xFF0000FFu);
  // Empties the shared image store so that this picture doesn't stay behind for other tests.
  FreeAllImages(0);
}

}  // namespace
