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

// The libpng calls live in these functions, whose locals have no destructors, so a longjmp
// out of libpng skips no C++ clean-up.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                bool* interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, width, height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  *interlaced = interlace != PNG_INTERLACE_NONE;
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

bool ReadOneRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool ReadAllRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

bool ReadEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, info);
  return true;
}

}  // namespace

struct PngRowReader::Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemorySource source{nullptr, 0, 0};
  std::vector<uint32_t> pixels;  // one row, or the whole of an interlaced picture
  bool whole = false;            // pixels holds every row

  ~Decoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

PngRowReader::PngRowReader() = default;
PngRowReader::~PngRowReader() = default;

bool PngRowReader::Open(const uint8_t* data, size_t size) {
  decoder_.reset();
  width_ = height_ = next_ = 0;
  failed_ = true;
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  auto decoder = std::make_unique<Decoder>();
  decoder->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (decoder->png == nullptr) return false;
  decoder->info = png_create_info_struct(decoder->png);
  if (decoder->info == nullptr) return false;
  png_set_user_limits(decoder->png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(decoder->png, 16 * 1024 * 1024);
#ifdef PNG_IGNORE_ADLER32
  // The image data's own checksum is left unchecked: every chunk's CRC-32 already covers each
  // byte of it, so a damaged file still fails, and decoding is about a tenth faster.
  png_set_option(decoder->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  decoder->source = MemorySource{data, size, 0};
  png_set_read_fn(decoder->png, &decoder->source, ReadFromMemory);

  png_uint_32 width = 0, height = 0;
  bool interlaced = false;
  if (!ReadHeader(decoder->png, decoder->info, &width, &height, &interlaced) || width == 0 ||
      height == 0 || width > png_uint_32(kMaxPngSide) || height > png_uint_32(kMaxPngSide) ||
      (long long)width * height > kMaxPngPixels) {
    return false;
  }
  if (interlaced) {
    decoder->pixels.resize(size_t(width) * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      rows[y] = reinterpret_cast<png_bytep>(decoder->pixels.data() + size_t(y) * width);
    }
    if (!ReadAllRows(decoder->png, rows.data())) return false;
    decoder->whole = true;
  } else {
    decoder->pixels.resize(width);
  }
  decoder_ = std::move(decoder);
  width_ = int(width);
  height_ = int(height);
  failed_ = false;
  return true;
}

const uint32_t* PngRowReader::NextRow() {
  if (failed_ || next_ >= height_) return nullptr;
  const int y = next_++;
  if (decoder_->whole) return decoder_->pixels.data() + size_t(y) * size_t(width_);
  if (!ReadOneRow(decoder_->png, reinterpret_cast<png_bytep>(decoder_->pixels.data()))) {
    failed_ = true;
    return nullptr;
  }
  return decoder_->pixels.data();
}

bool PngRowReader::Finish() {
  if (failed_ || next_ != height_) return false;
  failed_ = !ReadEnd(decoder_->png, decoder_->info);
  decoder_.reset();
  return !failed_;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedPng& out) {
  out = DecodedPng{};
  PngRowReader reader;
  if (!reader.Open(data, size)) return false;
  const size_t width = size_t(reader.Width());
  std::vector<uint32_t> pixels(width * size_t(reader.Height()));
  for (int y = 0; y < reader.Height(); ++y) {
    const uint32_t* row = reader.NextRow();
    if (row == nullptr) return false;
    std::memcpy(pixels.data() + size_t(y) * width, row, width * sizeof(uint32_t));
  }
  if (!reader.Finish()) return false;
  out.width = reader.Width();
  out.height = reader.Height();
  out.pixels = std::move(pixels);
  return true;
}
