// The image table. Handles are never reused, so a handle kept past FreeAllImages stays invalid.
#include "drawing/image_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "drawing/canvas_runs.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KESSARIA_STORE_SSE2 1
#endif

namespace {

struct ImageTable {
  int firstHandle = 0;              // handle of images[0]
  std::vector<StoredImage> images;  // handles firstHandle, firstHandle + 1, ...
  std::unordered_map<std::string, int> byPath;
};

ImageTable& Table() {
  static ImageTable table;
  return table;
}

}  // namespace

void ZeroedPixels::Free::operator()(uint32_t* p) const {
  std::free(p);
}

namespace {

// Every alpha of the row is 255.
bool RowOpaque(const uint32_t* pixels, size_t n) {
  size_t i = 0;
  uint32_t all = 0xFF000000u;
#ifdef KESSARIA_STORE_SSE2
  __m128i acc = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) {
    acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; i < n; ++i) all &= pixels[i];
  return (all >> 24) == 255;
}

#ifdef KESSARIA_STORE_SSE2
// PremultiplyPixel of four pixels: every channel times alpha, rounded as Div255 does; the
// alpha channel kept as it is.
inline __m128i Premultiply4(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rounding = _mm_set1_epi16(128);
  // Each pixel's alpha in all four of its 16-bit lanes.
  __m128i alpha = _mm_srli_epi32(v, 24);
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  auto half = [&](__m128i channels, __m128i alphas) {
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(channels, alphas), rounding);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi32(alpha, alpha));
  const __m128i hi = half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi32(alpha, alpha));
  const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alphaMask, _mm_packus_epi16(lo, hi)),
                      _mm_and_si128(alphaMask, v));
}
#endif

// Writes the non-zero pixels to straight (unless it is null) and every non-transparent one,
// premultiplied, to premultiplied (both zeroed beforehand). Zero pixels are not written.
void WriteStored(const uint32_t* pixels, size_t n, uint32_t* straight, uint32_t* premultiplied) {
  size_t i = 0;
#ifdef KESSARIA_STORE_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xFFFF) continue;
    if (straight != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(straight + i), v);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(premultiplied + i), v);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(premultiplied + i), Premultiply4(v));
    }
  }
#endif
  for (; i < n; ++i) {
    if (straight != nullptr && pixels[i] != 0) straight[i] = pixels[i];
    if ((pixels[i] >> 24) != 0) premultiplied[i] = PremultiplyPixel(pixels[i]);
  }
}

ZeroedPixels AllocateZeroed(size_t count) {
  ZeroedPixels block;
  block.data.reset(
      static_cast<uint32_t*>(std::calloc(std::max<size_t>(count, 1), sizeof(uint32_t))));
  if (!block.data) throw std::bad_alloc();
  return block;
}

}  // namespace

StoredImageBuilder::StoredImageBuilder(const std::string& path, int width, int height) {
  image_.path = path;
  image_.width = width;
  image_.height = height;
  image_.straight = AllocateZeroed(size_t(width) * size_t(height));
}

void StoredImageBuilder::StartTranslucent() {
  // Every row so far is opaque, so its premultiplied pixels are its straight ones.
  const size_t width = size_t(image_.width);
  image_.premultiplied = AllocateZeroed(width * size_t(image_.height));
  std::memcpy(image_.premultiplied.data.get(), image_.straight.data.get(),
              width * size_t(rows_) * sizeof(uint32_t));
  image_.rowRuns.reserve(size_t(image_.height) + 1);
  image_.rowRuns.push_back(0);
  for (int y = 0; y < rows_; ++y) AppendRowRuns(image_.straight.data.get() + width * size_t(y));
}

void StoredImageBuilder::AppendRowRuns(const uint32_t* row) {
  CanvasFindRuns(row, image_.width, 1, rowRunScratch_, rowOffsetScratch_);
  image_.runs.insert(image_.runs.end(), rowRunScratch_.begin(), rowRunScratch_.end());
  image_.rowRuns.push_back(uint32_t(image_.runs.size()));
}

void StoredImageBuilder::AddRow(const uint32_t* row) {
  if (rows_ >= image_.height) return;
  const size_t width = size_t(image_.width);
  const size_t offset = width * size_t(rows_);
  uint32_t* straight = image_.straight.data.get() + offset;
  if (!image_.premultiplied.data) {
    if (RowOpaque(row, width)) {
      std::memcpy(straight, row, width * sizeof(uint32_t));
      ++rows_;
      return;
    }
    StartTranslucent();
  }
  // Zero pixels (and fully transparent ones, once premultiplied) are what the zeroed blocks
  // already hold: only the others are written, so blank pages are never touched.
  WriteStored(row, width, straight, image_.premultiplied.data.get() + offset);
  AppendRowRuns(row);
  ++rows_;
}

StoredImage StoredImageBuilder::Finish() {
  image_.opaque = !image_.premultiplied.data;
  image_.runs.shrink_to_fit();
  return std::move(image_);
}

StoredImage PrepareImage(const std::string& path, int width, int height,
                         const std::vector<uint32_t>& pixels) {
  StoredImageBuilder builder(path, width, height);
  for (int y = 0; y < height; ++y) builder.AddRow(pixels.data() + size_t(y) * size_t(width));
  return builder.Finish();
}

int StoreImage(StoredImage image) {
  ImageTable& table = Table();
  const int handle = table.firstHandle + int(table.images.size());
  table.byPath[image.path] = handle;
  table.images.push_back(std::move(image));
  return handle;
}

int AddImage(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  return StoreImage(PrepareImage(path, width, height, pixels));
}

int FindImage(const std::string& path) {
  const ImageTable& table = Table();
  auto it = table.byPath.find(path);
  return it == table.byPath.end() ? -1 : it->second;
}

const StoredImage* GetStoredImage(int handle) {
  const ImageTable& table = Table();
  long long index = (long long)handle - table.firstHandle;
  if (handle < 0 || index < 0 || index >= (long long)table.images.size()) return nullptr;
  return &table.images[size_t(index)];
}

CanvasImage ViewOf(const StoredImage& image) {
  // An opaque picture is its own premultiplied copy.
  const uint32_t* premultiplied = image.opaque ? image.Pixels() : image.premultiplied.data.get();
  return CanvasImage{image.Pixels(),
                     premultiplied,
                     image.width,
                     image.height,
                     image.opaque,
                     image.runs.data(),
                     image.rowRuns.empty() ? nullptr : image.rowRuns.data()};
}

int ReleaseAllImages() {
  ImageTable& table = Table();
  int count = int(table.images.size());
  table.firstHandle += count;
  table.images.clear();
  table.images.shrink_to_fit();
  table.byPath.clear();
  return count;
}
