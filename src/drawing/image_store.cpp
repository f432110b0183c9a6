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
  // When a path is stored twice, this keeps the newer handle; the older image stays in images and
  // is still reached by its own handle.
  std::unordered_map<std::string, int> byPath;
};

ImageTable& Table() {
  // Built on the first call and kept until the program ends. Nothing here locks it, so calls that
  // use the table must not overlap between threads.
  static ImageTable table;
  return table;
}

}  // namespace

void ZeroedPixels::Free::operator()(uint32_t* p) const {
  // The blocks come from calloc, so they must go back through free and not delete[].
  std::free(p);
}

namespace {

// Every alpha of the row is 255.
bool RowOpaque(const uint32_t* pixels, size_t n) {
  size_t i = 0;
  uint32_t all = 0xFF000000u;
#ifdef KESSARIA_STORE_SSE2
  // All ones is the neutral start for AND: a bit survives only if it is set in every pixel of its
  // lane.
  __m128i acc = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) {
    acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; i < n; ++i) all &= pixels[i];
  // The top byte is still 255 only if no alpha cleared a bit in it: 255 & 254 gives 254. A row of
  // no pixels counts as opaque.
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
  // An alpha of 0x80 becomes 0x00800080 here; the unpacks below pair that word with itself to fill
  // the pixel's four lanes.
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  auto half = [&](__m128i channels, __m128i alphas) {
    // The lanes hold unsigned 16-bit sums without overflow: 255 * 255 + 128 = 65153, and adding
    // its high byte, 254, gives 65407, which shifts down to 255. Likewise 200 at alpha 128 gives
    // 25728, then 25828, then 100.
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(channels, alphas), rounding);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi32(alpha, alpha));
  const __m128i hi = half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi32(alpha, alpha));
  // The alpha lanes were multiplied by themselves as well (128 became 64), so that byte is taken
  // from v instead.
  const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alphaMask, _mm_packus_epi16(lo, hi)),
                      _mm_and_si128(alphaMask, v));
}
#endif

// Writes every pixel with some alpha, premultiplied, to premultiplied (zeroed beforehand)
// and adds those whose straight value differs to the image's straight values (alpha between
// 0 and 255) or, with their index counted from first, to its colours under alpha 0. Zero
// pixels are not written.
void WriteTranslucentRow(const uint32_t* pixels, size_t n, uint32_t* premultiplied, size_t first,
                         StoredImage& image) {
  auto change = [&](size_t i) {
    const uint32_t alpha = pixels[i] >> 24;
    // Opaque pixels and zero pixels are the same in both forms, so there is nothing to remember.
    if (alpha == 255 || pixels[i] == 0) return;
    if (alpha != 0) {
      image.straightValues.push_back(pixels[i]);
    } else {
      // These premultiply to 0 and look like empty pixels afterwards, so unlike partial alphas
      // they need their place stored.
      image.straightUnderZeroAlpha.push_back(StraightPixel{uint32_t(first + i), pixels[i]});
    }
  };
  size_t i = 0;
#ifdef KESSARIA_STORE_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    // Skipping the store, rather than writing zeros, is what leaves untouched pages of the calloc
    // block without memory behind them.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(premultiplied + i), v);
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(premultiplied + i), Premultiply4(v));
    // Goes left to right because StraightPixels hands the straight values back in this same order.
    for (size_t k = i; k < i + 4; ++k) change(k);
  }
#endif
  for (; i < n; ++i) {
    if ((pixels[i] >> 24) != 0) premultiplied[i] = PremultiplyPixel(pixels[i]);
    change(i);
  }
}

ZeroedPixels AllocateZeroed(size_t count) {
  ZeroedPixels block;
  // calloc may return null for a size of 0, which would look like running out of memory, so at
  // least one element is requested.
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
  image_.pixels = AllocateZeroed(size_t(width) * size_t(height));
}

void StoredImageBuilder::StartTranslucent() {
  // The rows so far are opaque: their premultiplied pixels are already in place.
  image_.rowRuns.reserve(size_t(image_.height) + 1);
  // Row y's runs lie from rowRuns[y] up to rowRuns[y + 1], hence the leading 0 and height + 1
  // entries in all.
  image_.rowRuns.push_back(0);
  const size_t width = size_t(image_.width);
  // Catches up on the rows already added. The current row is not among them, since rows_ has not
  // been advanced yet; AddRow appends its runs itself.
  for (int y = 0; y < rows_; ++y) AppendRowRuns(image_.pixels.data.get() + width * size_t(y));
}

void StoredImageBuilder::AppendRowRuns(const uint32_t* row) {
  // The row is passed as a picture of height 1, with scratch vectors that are members so their
  // storage can serve the next row.
  CanvasFindRuns(row, image_.width, 1, rowRunScratch_, rowOffsetScratch_);
  image_.runs.insert(image_.runs.end(), rowRunScratch_.begin(), rowRunScratch_.end());
  image_.rowRuns.push_back(uint32_t(image_.runs.size()));
}

void StoredImageBuilder::AddRow(const uint32_t* row) {
  // A surplus row is ignored; writing it would run past the end of the pixel block.
  if (rows_ >= image_.height) return;
  const size_t width = size_t(image_.width);
  const size_t offset = width * size_t(rows_);
  uint32_t* out = image_.pixels.data.get() + offset;
  if (!translucent_) {
    if (RowOpaque(row, width)) {
      std::memcpy(out, row, width * sizeof(uint32_t));
      ++rows_;
      return;
    }
    translucent_ = true;
    // Must come before this row's own runs are appended, or the runs would be out of row order.
    StartTranslucent();
  }
  WriteTranslucentRow(row, width, out, offset, image_);
  AppendRowRuns(row);
  ++rows_;
}

StoredImage StoredImageBuilder::Finish() {
  // Without a translucent row, runs and rowRuns were never filled and stay empty.
  image_.opaque = !translucent_;
  image_.runs.shrink_to_fit();
  image_.straightValues.shrink_to_fit();
  image_.straightUnderZeroAlpha.shrink_to_fit();
  // Moves the member out, so the builder is spent after this call.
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
  // The path has to be read before the next line moves the image away.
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
  // Widened so that the subtraction cannot overflow. After three images are released firstHandle
  // is 3, so old handle 2 gives -1 and is refused.
  long long index = (long long)handle - table.firstHandle;
  if (handle < 0 || index < 0 || index >= (long long)table.images.size()) return nullptr;
  // Points into the vector: storing another image may move the elements, and releasing them
  // destroys them, so the pointer should not be kept across either.
  return &table.images[size_t(index)];
}

CanvasImage ViewOf(const StoredImage& image) {
  // Blending reads only the premultiplied pixels; an opaque picture's are its straight ones.
  const uint32_t* pixels = image.pixels.data.get();
  return CanvasImage{pixels,
                     pixels,
                     image.width,
                     image.height,
                     image.opaque,
                     image.runs.data(),
                     image.rowRuns.empty() ? nullptr : image.rowRuns.data()};
}

const uint32_t* StraightPixels(const StoredImage& image) {
  if (image.opaque) return image.pixels.data.get();
  // Fills a mutable member of a const image, so first calls for the same image must not run at the
  // same time.
  if (!image.straightCopy.data) {
    const size_t count = size_t(image.width) * size_t(image.height);
    // Out of memory draws nothing rather than throwing out of a drawing call.
    image.straightCopy.data.reset(
        static_cast<uint32_t*>(std::calloc(std::max<size_t>(count, 1), sizeof(uint32_t))));
    if (!image.straightCopy.data) return nullptr;
    uint32_t* copy = image.straightCopy.data.get();
    const uint32_t* premultiplied = image.pixels.data.get();
    size_t next = 0;  // the straight value of the next pixel with a partial alpha
    for (size_t i = 0; i < count; ++i) {
      const uint32_t alpha = premultiplied[i] >> 24;
      const bool partial = alpha != 0 && alpha != 255 && next < image.straightValues.size();
      // For alphas 255, 128, 0, 64 the second pixel takes straightValues[0] and the fourth
      // straightValues[1]; the others are copied as they are.
      copy[i] = partial ? image.straightValues[next++] : premultiplied[i];
    }
    // The loop above left 0 at these places, so their hidden colours are put in last.
    for (const StraightPixel& p : image.straightUnderZeroAlpha) copy[p.index] = p.value;
  }
  return image.straightCopy.data.get();
}

CanvasImage CopyViewOf(const StoredImage& image) {
  CanvasImage view = ViewOf(image);
  // Null here if the straight copy could not be allocated.
  view.pixels = StraightPixels(image);
  return view;
}

int ReleaseAllImages() {
  ImageTable& table = Table();
  int count = int(table.images.size());
  // Moves past every handle given out so far, so the next image gets a number not used before.
  table.firstHandle += count;
  table.images.clear();
  table.images.shrink_to_fit();
  table.byPath.clear();
  return count;
}
