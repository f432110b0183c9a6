// PNG decoding through libpng, with its error path caught so bad files fail cleanly.
#include "drawing/png_decode.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>

namespace {

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// Errors leave through longjmp to the setjmp in the reading step; nothing is printed.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// The libpng calls live in these two functions, whose locals have no destructors, so a
// longjmp out of libpng skips no C++ clean-up.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, width, height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  // Everything becomes 8-bit RGBA: palettes and small greys expanded, tRNS turned into alpha,
  // 16-bit samples scaled down, grey spread to RGB, a full alpha added where there is none.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);  // B, G, R, A in memory is 0xAARRGGBB as a word
  } else {
    png_set_swap_alpha(png);  // A, R, G, B in memory
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == png_size_t(*width) * 4;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedPng& out) {
  out = DecodedPng{};
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, 16 * 1024 * 1024);
  MemorySource source{data, size, 0};
  png_set_read_fn(png, &source, ReadFromMemory);

  png_uint_32 width = 0, height = 0;
  bool ok = ReadHeader(png, info, &width, &height) && width > 0 && height > 0 &&
            width <= png_uint_32(kMaxPngSide) && height <= png_uint_32(kMaxPngSide) &&
            (long long)width * height <= kMaxPngPixels;
  if (ok) {
    out.pixels.resize(size_t(width) * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t(y) * width);
    }
    ok = ReadRows(png, info, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    out = DecodedPng{};
    return false;
  }
  out.width = int(width);
  out.height = int(height);
  return true;
}
