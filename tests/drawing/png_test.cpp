// PNG decoding of every colour type and of damaged files; loading images through the table.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "drawing/canvas_runs.h"
#include "drawing/image_batch.h"
#include "drawing/image_store.h"
#include "drawing/png_decode.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "support/png_files.h"
#include "support/test_env.h"

namespace {

// Builds small PNG files in memory and checks what the decoder and the image table make of them.
// Fixtures described by this struct go through libpng's writer in Encode; the bytes then go
// straight to DecodePng and DecodeImage or, in the ImageFiles tests, to disk and on to LoadImage
// and LoadImages. The whole decode is the reference for the stored form, and one load after
// another is the reference for a batch. The image table outlives a single test, so the fixture
// class empties it after each one.
struct PngImage {
  int width = 0, height = 0, colourType = 0, bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows{};          // packed rows, 16-bit samples big-endian
  std::vector<png_color> palette{};     // palette images only
  std::vector<uint8_t> paletteAlpha{};  // tRNS for a palette
  png_color_16 key{};                   // tRNS colour key for grey or RGB
  bool hasKey = false;
};

// libpng hands over the file in many pieces, so each one is appended. The io pointer is the vector
// that Encode registered, which has to live until writing ends.
void WriteToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Encodes a fixture with libpng's writer.
std::vector<uint8_t> Encode(const PngImage& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports an error by jumping back here, where setjmp then
  // returns nonzero. The structs are freed on this path too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "fixture encoding failed";
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!image.palette.empty()) {
    png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
  }
  // The alpha list may be shorter than the palette; the entries past its end are opaque. In
  // palette8 two alphas serve three colours, so index 2 decodes with alpha 255.
  if (!image.paletteAlpha.empty()) {
    png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
  }
  if (image.hasKey) png_set_tRNS(png, info, nullptr, 0, &image.key);
  png_write_info(png, info);
  // Derived instead of stored, so rows must hold exactly height equal packed rows and height must
  // not be 0. A 13 x 11 RGBA picture has 572 bytes, which gives 52 a row; at 16 bits it is 104.
  size_t rowBytes = image.rows.size() / image.height;
  std::vector<png_bytep> rows;
  rows.reserve(image.height);
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(const_cast<png_bytep>(image.rows.data() + y * rowBytes));
  }
  // Takes the whole table of row pointers because Adam7 goes over the picture once per pass;
  // png_write_image runs those passes itself, so both layouts share this code.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. After a failed
// decode the caller still gets a vector, so it checks the size before indexing.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& file) {
  DecodedPng png;
  EXPECT_TRUE(DecodePng(file.data(), file.size(), png));
  return png.pixels;
}

// Straight means the colour is not multiplied by alpha: rgba8's first pixel has alpha 0 and still
// keeps 102030.
TEST(PngDecode, EveryColourTypeBecomesStraightArgb) {
  struct Case {
    const char* name;
    PngImage image;
    std::vector<uint32_t> expected;
  };
  // A colour key turns only the exactly matching pixel transparent and leaves its colour in place:
  // grey 7 becomes 00070707 while grey 8 stays opaque.
  png_color_16 greyKey{};
  greyKey.gray = 7;
  png_color_16 rgbKey{};
  rgbKey.red = 1, rgbKey.green = 2, rgbKey.blue = 3;
  // Samples below 8 bits are packed from the high bit down and stretched to the full range. The
  // grey1 byte 10100000 gives 1, 0, 1 and five bits of padding; grey4's 0x5F gives 5 and 15, so 5
  // * 17 = 0x55 and 0xFF. The palette2 byte 00011011 holds the indices 0 to 3, which are not
  // stretched. 16-bit samples come down to 8 bits: 0x1234 becomes 0x12.
  const Case cases[] = {
      {"rgb8",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80}},
       {0xFF102030u, 0xFFFF0080u}},
      {"rgba8",
       {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {0x10, 0x20, 0x30, 0x00, 0xAA, 0xBB, 0xCC, 0x7F}},
       {0x00102030u, 0x7FAABBCCu}},
      {"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0x00, 0x9C}}, {0xFF000000u, 0xFF9C9C9Cu}},
      {"grey1",
       {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0b10100000}},
       {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
      {"grey4", {2, 1, PNG_COLOR_TYPE_GRAY, 4, false, {0x5F}}, {0xFF555555u, 0xFFFFFFFFu}},
      {"greyAlpha8",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0x40, 0x80, 0xFF, 0x00}},
       {0x80404040u, 0x00FFFFFFu}},
      {"grey8Key",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 8}, {}, {}, greyKey, true},
       {0x00070707u, 0xFF080808u}},
      {"rgb8Key",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 1, 2, 4}, {}, {}, rgbKey, true},
       {0x00010203u, 0xFF010204u}},
      {"palette8",
       {3,
        1,
        PNG_COLOR_TYPE_PALETTE,
        8,
        false,
        {2, 0, 1},
        {{0xFF, 0, 0}, {0, 0xFF, 0}, {0x12, 0x34, 0x56}},
        {0x00, 0x80}},
       {0xFF123456u, 0x00FF0000u, 0x8000FF00u}},
      {"palette2",
       {4,
        1,
        PNG_COLOR_TYPE_PALETTE,
        2,
        false,
        {0b00011011},
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}},
       {0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u}},
      {"rgba16",
       {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80}},
       {0x80FF8000u}},
      {"grey16", {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0x12, 0x34}}, {0xFF121212u}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = Encode(c.image);
    DecodedPng png;
    // Stops at a failed decode, since the size and pixel checks below would then only add noise.
    ASSERT_TRUE(DecodePng(file.data(), file.size(), png)) << c.name;
    EXPECT_EQ(png.width, c.image.width) << c.name;
    EXPECT_EQ(png.height, c.image.height) << c.name;
    EXPECT_EQ(png.pixels, c.expected) << c.name;
  }
}

// A w x h RGBA picture whose every pixel differs.
std::vector<uint8_t> GradientRgba(int w, int h) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // 9 and 13 are odd, so red and green do not repeat within 256 columns or rows even where the
      // products wrap. Alpha falls by one per step right or down, so only the top left pixel is
      // opaque; the largest picture here, 59 x 42, still ends at 255 - 58 - 41 = 156.
      rows.insert(rows.end(),
                  {uint8_t(x * 9), uint8_t(y * 13), uint8_t(x ^ y), uint8_t(255 - x - y)});
    }
  return rows;
}

// Encodes the same rows twice, changing nothing but the interlace flag, so a difference can only
// come from how the passes are put together.
TEST(PngDecode, InterlacedEqualsProgressive) {
  for (int bitDepth : {8, 16}) {
    PngImage image{13, 11, PNG_COLOR_TYPE_RGBA, 8, false, GradientRgba(13, 11)};
    if (bitDepth == 16) {
      std::vector<uint8_t> wide;
      for (uint8_t b : image.rows) wide.insert(wide.end(), {b, b});  // b * 257 scales back to b
      image.rows = wide;
      image.bitDepth = 16;
    }
    std::vector<uint32_t> plain = Decode(Encode(image));
    image.interlaced = true;
    std::vector<uint32_t> interlaced = Decode(Encode(image));
    // Has to stop the test on a wrong size, because index 69 is read below.
    ASSERT_EQ(plain.size(), 13u * 11u);
    EXPECT_EQ(interlaced, plain) << bitDepth;
    // Pins a known value, as two decodes that are wrong in the same way would still be equal. Row
    // 5 is odd, so in the interlaced file it arrives only with the last Adam7 pass.
    EXPECT_EQ(plain[5 * 13 + 4], 0xF6244101u);  // x 4, y 5: r 36, g 65, b 1, a 246
  }
}

// A signature, an IHDR and an IEND with no image data, put together by hand because libpng's
// writer refuses a zero size and the large sizes would need real rows. Width and height are
// big-endian; the bytes after them mean 8 bits a sample, RGBA, and no interlacing.
std::vector<uint8_t> HeaderOnly(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  test_support::AppendPngChunk(
      out, "IHDR",
      {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
       uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
  test_support::AppendPngChunk(out, "IEND", {});
  return out;
}

TEST(PngDecode, DamagedFilesFailCleanly) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    const std::vector<uint8_t> good =
        Encode({9, 7, PNG_COLOR_TYPE_RGBA, 8, interlaced, GradientRgba(9, 7)});
    DecodedPng png;
    ASSERT_TRUE(DecodePng(good.data(), good.size(), png));
    ASSERT_TRUE(DecodeImage("good", good));
    // Every truncation fails (the last chunk is IEND, which the decoder reads too), whole or
    // row by row into the stored form.
    for (size_t n = 0; n < good.size(); ++n) {
      EXPECT_FALSE(DecodePng(good.data(), n, png)) << n;
      EXPECT_TRUE(png.pixels.empty());
      EXPECT_FALSE(DecodeImage("cut", std::vector<uint8_t>(good.begin(), good.begin() + n))) << n;
    }
    // A damaged byte anywhere must never crash; inside the image data the CRC catches it.
    for (size_t i = 8; i < good.size(); ++i) {
      std::vector<uint8_t> bad = good;
      bad[i] ^= 0x5A;
      DecodePng(bad.data(), bad.size(), png);
      DecodeImage("bad", bad);
    }
    std::vector<uint8_t> badData = good;
    // IEND takes the last 12 bytes and the CRC of IDAT the 4 before it, so 20 from the end is the
    // fourth-last byte of the image data.
    badData[good.size() - 20] ^= 0xFF;  // inside IDAT
    EXPECT_FALSE(DecodePng(badData.data(), badData.size(), png));
    EXPECT_FALSE(DecodeImage("bad", badData));
  }
  const std::vector<uint8_t> garbage(100, 0x41);
  DecodedPng png;
  EXPECT_FALSE(DecodePng(garbage.data(), garbage.size(), png));
  EXPECT_FALSE(DecodePng(nullptr, 0, png));
  EXPECT_FALSE(DecodeImage("garbage", garbage));
  EXPECT_FALSE(DecodeImage("empty", {}));
}

// Decoding row by row straight into the stored form gives what the whole decode gives: the
// same straight pixels, opacity, premultiplied pixels and row runs, for every kind of file.
TEST(PngDecode, StoredImageBuiltRowByRowMatchesTheWholeDecode) {
  // Alpha is every fourth byte from index 3. With 17 opaque rows of 40 pixels the first
  // translucent pixel is at the start of row 17, with alpha 238, so a progressive decode finds out
  // late that the picture is not opaque.
  auto opaqueTop = [](int w, int h, int opaqueRows) {  // translucent only below opaqueRows
    std::vector<uint8_t> rows = GradientRgba(w, h);
    for (size_t i = 3; i < size_t(w) * opaqueRows * 4; i += 4) rows[i] = 255;
    return rows;
  };
  // For 700 x 60 the four pixels land at x 0, 101, 202 and 303 in rows 0, 37, 14 and 51. They are
  // black at half alpha, and the other rows have nothing visible in them.
  auto blankRows = [](int w, int h) {  // blank but for a few pixels
    std::vector<uint8_t> rows(size_t(w) * h * 4, 0);
    for (int i = 0; i < 4; ++i) rows[(size_t(i * 37 % h) * w + i * 101 % w) * 4 + 3] = 128;
    return rows;
  };
  std::vector<uint8_t> greyAlpha;
  for (int i = 0; i < 6 * 5; ++i)
    greyAlpha.insert(greyAlpha.end(), {uint8_t(i * 8), uint8_t(i * 9)});
  // Cycles through the indices 0, 1, 2. Index 0 pairs the colour 9, 8, 7 with alpha 0, a colour
  // that premultiplying would lose but the straight pixels must give back.
  std::vector<uint8_t> palette(7 * 4);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 3);
  // The two RGB pictures are the opaque ones and leave the loop early; the others go on to the
  // comparison of runs.
  const PngImage cases[] = {
      {13, 11, PNG_COLOR_TYPE_RGBA, 8, false, GradientRgba(13, 11)},
      {13, 11, PNG_COLOR_TYPE_RGBA, 8, true, GradientRgba(13, 11)},
      {40, 30, PNG_COLOR_TYPE_RGBA, 8, false, opaqueTop(40, 30, 17)},
      {40, 30, PNG_COLOR_TYPE_RGBA, 8, true, opaqueTop(40, 30, 17)},
      {700, 60, PNG_COLOR_TYPE_RGBA, 8, false, blankRows(700, 60)},
      {20, 9, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(20 * 9 * 3, 0x5C)},
      {20, 9, PNG_COLOR_TYPE_RGB, 8, true, std::vector<uint8_t>(20 * 9 * 3, 0x00)},
      {6, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, greyAlpha},
      {7, 4, PNG_COLOR_TYPE_PALETTE, 8, false, palette, {{9, 8, 7}, {1, 2, 3}, {4, 5, 6}}, {0, 99}},
      {1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4}},
  };
  for (const PngImage& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " +
                 std::to_string(c.colourType) + (c.interlaced ? " interlaced" : ""));
    const std::vector<uint8_t> file = Encode(c);
    DecodedPng whole;
    ASSERT_TRUE(DecodePng(file.data(), file.size(), whole));
    const std::optional<StoredImage> stored = DecodeImage("case", file);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->width, whole.width);
    ASSERT_EQ(stored->height, whole.height);
    // Reads as many stored pixels as the whole decode has, which is in range because both sizes
    // were asserted equal first.
    EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.end(), StraightPixels(*stored)));
    bool opaque = true;
    for (uint32_t px : whole.pixels) opaque = opaque && (px >> 24) == 255;
    EXPECT_EQ(stored->opaque, opaque);
    for (size_t i = 0; i < whole.pixels.size(); ++i) {
      // ASSERT stops at the first wrong pixel; the 700 x 60 case could otherwise print 42000
      // failures.
      ASSERT_EQ(stored->pixels.data[i], PremultiplyPixel(whole.pixels[i])) << i;
    }
    // An opaque picture is expected to carry no straight copies and no row runs, so there is
    // nothing further to compare.
    if (opaque) {
      EXPECT_TRUE(stored->straightValues.empty());
      EXPECT_TRUE(stored->straightUnderZeroAlpha.empty());
      EXPECT_TRUE(stored->rowRuns.empty());
      continue;
    }
    std::vector<CanvasRun> runs;
    std::vector<uint32_t> rowRuns;
    CanvasFindRuns(whole.pixels.data(), whole.width, whole.height, runs, rowRuns);
    EXPECT_EQ(stored->rowRuns, rowRuns);
    // The loop below indexes both lists, so unequal lengths must end the test here.
    ASSERT_EQ(stored->runs.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(stored->runs[i].begin, runs[i].begin);
      EXPECT_EQ(stored->runs[i].end, runs[i].end);
      EXPECT_EQ(stored->runs[i].opaque, runs[i].opaque);
    }
  }
}

// Tries each side alone, then 8000 x 8000, where neither side is as long but the area is 64
// million pixels, then the largest sides PNG allows, whose product overflows 32 bits, and last a
// zero width.
TEST(PngDecode, RejectsAbsurdDimensions) {
  struct Case {
    uint32_t w, h;
  } cases[] = {{20000, 1}, {1, 20000}, {8000, 8000}, {0x7FFFFFFF, 0x7FFFFFFF}, {0, 5}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = HeaderOnly(c.w, c.h);
    DecodedPng png;
    EXPECT_FALSE(DecodePng(file.data(), file.size(), png)) << c.w << "x" << c.h;
  }
}

// Frees the table after each test, so that no path stays held and no handle carries over into the
// next one.
class ImageFiles : public ::testing::Test {
 protected:
  void TearDown() override { FreeAllImages(0); }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  TempFolder dir_{"kessaria_png_test_"};
};

TEST_F(ImageFiles, LoadingAHeldPathReturnsItsHandleUntilFreed) {
  std::string a = Write("a.png", Encode({3, 2, PNG_COLOR_TYPE_RGBA, 8, false, GradientRgba(3, 2)}));
  std::string b = Write("b.png", Encode({5, 4, PNG_COLOR_TYPE_RGBA, 8, false, GradientRgba(5, 4)}));
  int first = LoadImage(a.c_str());
  ASSERT_GE(first, 0);
  EXPECT_EQ(LoadImage(a.c_str()), first);
  int other = LoadImage(b.c_str());
  EXPECT_NE(other, first);
  int w = 0, h = 0;
  EXPECT_EQ(GetImageSize(other, &w, &h), 0);
  // Checks both sides in one number: 5 x 4 gives 54, and the 3 x 2 picture below gives 32.
  EXPECT_EQ(w * 10 + h, 54);

  FreeAllImages(0);
  EXPECT_EQ(GetImageSize(first, &w, &h), -1);
  int again = LoadImage(a.c_str());
  ASSERT_GE(again, 0);
  EXPECT_NE(again, first);  // an old handle never names a new image
  EXPECT_EQ(GetImageSize(again, &w, &h), 0);
  EXPECT_EQ(w * 10 + h, 32);
}

TEST_F(ImageFiles, MissingOrDamagedFilesGiveMinusOne) {
  std::vector<uint8_t> good =
      Encode({3, 2, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(18, 7)});
  // 40 bytes cover the 8-byte signature, the 25-byte IHDR and 7 bytes of the next chunk, so the
  // header is whole and the image data is missing.
  std::string truncated = Write("cut.png", std::vector<uint8_t>(good.begin(), good.begin() + 40));
  std::string empty = Write("empty.png", {});
  EXPECT_EQ(LoadImage((dir_ / "missing.png").string().c_str()), -1);
  EXPECT_EQ(LoadImage(truncated.c_str()), -1);
  EXPECT_EQ(LoadImage(empty.c_str()), -1);
  EXPECT_EQ(LoadImage(nullptr), -1);
}

// A batch gives what one LoadImage after another gives: the same handles in the same order
// (a held path, a repeat within the batch, failures), the same pixels, the same log lines.
TEST_F(ImageFiles, LoadImagesMatchesOneLoadAfterAnother) {
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    const int w = 3 + i * 7, h = 2 + i * 5;
    files.push_back(Write(("f" + std::to_string(i) + ".png").c_str(),
                          Encode({w, h, PNG_COLOR_TYPE_RGBA, 8, i % 2 == 1, GradientRgba(w, h)})));
  }
  const std::string damaged = Write("cut.png", std::vector<uint8_t>(30, 0x89));
  const std::string missing = (dir_ / "missing.png").string();
  // The pointers borrow from strings that outlive both runs, and files is no longer growing, which
  // could move its strings. Entries 4 and 13 repeat earlier paths, 5 is null, 2 and 7 fail, and 9
  // is already held.
  const std::vector<const char*> paths = {
      files[0].c_str(), files[1].c_str(), damaged.c_str(),  files[2].c_str(), files[1].c_str(),
      nullptr,          files[3].c_str(), missing.c_str(),  files[4].c_str(), files[5].c_str(),
      files[6].c_str(), files[7].c_str(), files[8].c_str(), files[0].c_str()};

  struct Loaded {
    std::vector<int> handles;
    std::vector<std::vector<uint32_t>> pictures;  // each drawn alone onto a black screen
    std::vector<std::string> log;
  };
  auto load = [&](bool batch) {
    Loaded out;
    ScriptedConfig config;
    EnableScriptedMode(config);
    EXPECT_EQ(PlatformInit(), 0);
    const int held = LoadImage(files[5].c_str());  // held before the batch
    // Drops the line for the held image, so that the log covers just the loads being compared.
    ClearScriptLog();
    out.handles.resize(paths.size());
    if (batch) {
      LoadImages(paths.data(), int(paths.size()), out.handles.data());
    } else {
      for (size_t i = 0; i < paths.size(); ++i) out.handles[i] = LoadImage(paths[i]);
    }
    out.log = ScriptLog();
    // Goes last, so that handles.back() is the base the other handles are measured from.
    out.handles.push_back(held);
    for (int handle : out.handles) {
      ClearScreen();
      DrawImage(0, 0, handle, 1);
      FlipScreen();
      out.pictures.emplace_back(PresentedPixels(), PresentedPixels() + 640 * 480);
    }
    // Without this the second run would find the paths still held and get old handles back instead
    // of loading.
    FreeAllImages(0);
    PlatformEnd();
    DisableScriptedMode();
    return out;
  };
  const Loaded one = load(false);
  const Loaded batch = load(true);
  EXPECT_EQ(batch.log, one.log);
  // Handles count on across runs: compare them relative to the first one.
  ASSERT_EQ(batch.handles.size(), one.handles.size());
  for (size_t i = 0; i < one.handles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(batch.handles[i] < 0, one.handles[i] < 0);
    if (one.handles[i] >= 0) {
      EXPECT_EQ(batch.handles[i] - batch.handles.back(), one.handles[i] - one.handles.back());
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two pictures of 307200 pixels.
    EXPECT_TRUE(batch.pictures[i] == one.pictures[i]);
  }
  // Checked on the single loads alone; the loop above has already tied the batch to them.
  EXPECT_EQ(one.handles[2], -1);
  EXPECT_EQ(one.handles[4], one.handles[1]);
  EXPECT_EQ(one.handles[9], one.handles.back());
}

TEST_F(ImageFiles, ScriptedModeLogsLoadsAndRecordsDrawingByPath) {
  std::string a = Write("a.png", Encode({3, 2, PNG_COLOR_TYPE_RGBA, 8, false, GradientRgba(3, 2)}));
  ScriptedConfig config;
  config.logDrawCalls = true;
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);
  ClearScriptLog();
  ClearScriptDrawCalls();
  int image = LoadImage(a.c_str());
  // The record splits the arguments: whole numbers go to ints in call order, scale and angle to
  // their own fields, and the handle is replaced by the path it was loaded from.
  DrawImageRegionRotated(10, 20, 0, 1, 3, 1, 1.5, 0.25, image, 1, 0);
  // A handle that names no image is still recorded, with an empty path.
  DrawImage(4, 5, -1, 1);
  FreeAllImages(0);
  // NOLINTBEGIN(performance-unnecessary-copy-initialization): copies, as DisableScriptedMode
  // clears the log and the calls.
  const std::vector<std::string> log = ScriptLog();
  const std::vector<DrawCall> calls = ScriptDrawCalls();
  // NOLINTEND(performance-unnecessary-copy-initialization)
  PlatformEnd();
  DisableScriptedMode();

  EXPECT_EQ(log, (std::vector<std::string>{"LoadImage " + a, "FreeAllImages 0"}));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, "DrawImageRegionRotated");
  EXPECT_EQ(calls[0].image, a);
  EXPECT_EQ(calls[0].ints, (std::vector<int>{10, 20, 0, 1, 3, 1, 1, 0}));
  EXPECT_EQ(calls[0].scale, 1.5);
  EXPECT_EQ(calls[0].angle, 0.25);
  EXPECT_EQ(calls[1].op, "DrawImage");
  EXPECT_EQ(calls[1].image, "");
}

}  // namespace
