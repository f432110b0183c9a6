// The image table. Handles are never reused, so a handle kept past FreeAllImages stays invalid.
#include "drawing/image_store.h"

#include <algorithm>
#include <cstdlib>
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

// Every alpha is 255.
bool AllOpaque(const std::vector<uint32_t>& pixels) {
  size_t i = 0;
  uint32_t all = 0xFF000000u;
#ifdef KESSARIA_STORE_SSE2
  __m128i acc = _mm_set1_epi32(-1);
  for (; i + 4 <= pixels.size(); i += 4) {
    acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pixels[i])));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; i < pixels.size(); ++i) all &= pixels[i];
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

// At least a quarter of the picture's 4 KiB blocks hold nothing but zero pixels: enough to
// be worth a copy that leaves them out.
bool MostlyBlank(const std::vector<uint32_t>& pixels) {
  constexpr size_t kBlock = 1024;
  size_t blank = 0, blocks = 0;
  for (size_t from = 0; from + kBlock <= pixels.size(); from += kBlock, ++blocks) {
    blank += std::all_of(pixels.begin() + from, pixels.begin() + from + kBlock,
                         [](uint32_t p) { return p == 0; });
  }
  return blocks > 0 && blank * 4 >= blocks;
}

ZeroedPixels AllocateZeroed(size_t count) {
  ZeroedPixels block;
  block.data.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
  if (!block.data) throw std::bad_alloc();
  return block;
}

}  // namespace

StoredImage PrepareImage(const std::string& path, int width, int height,
                         std::vector<uint32_t> pixels) {
  StoredImage image;
  image.path = path;
  image.width = width;
  image.height = height;
  image.opaque = AllOpaque(pixels);
  if (image.opaque) {
    image.decoded = std::move(pixels);
    return image;
  }
  // Zero pixels (and fully transparent ones, once premultiplied) are what calloc already
  // holds: only the others are written, so blank pages of a picture are never touched. The
  // straight pixels are copied so only when many pages are blank.
  if (MostlyBlank(pixels)) image.sparse = AllocateZeroed(pixels.size());
  image.premultiplied = AllocateZeroed(pixels.size());
  WriteStored(pixels.data(), pixels.size(), image.sparse.data.get(),
              image.premultiplied.data.get());
  CanvasFindRuns(pixels.data(), width, height, image.runs, image.rowRuns);
  if (!image.sparse.data) image.decoded = std::move(pixels);
  return image;
}

int StoreImage(StoredImage image) {
  ImageTable& table = Table();
  const int handle = table.firstHandle + int(table.images.size());
  table.byPath[image.path] = handle;
  table.images.push_back(std::move(image));
  return handle;
}

int AddImage(const std::string& path, int width, int height, std::vector<uint32_t> pixels) {
  return StoreImage(PrepareImage(path, width, height, std::move(pixels)));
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
