// The image table. Handles are never reused, so a handle kept past FreeAllImages stays invalid.
#include "drawing/image_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <utility>

#include "drawing/canvas_runs.h"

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
  image.opaque =
      std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 255; });
  if (image.opaque) {
    image.opaquePixels = std::move(pixels);
    return image;
  }
  // Zero pixels (and fully transparent ones, once premultiplied) are what calloc already
  // holds: only the others are written, so blank pages of a picture are never touched.
  image.straight = AllocateZeroed(pixels.size());
  image.premultiplied = AllocateZeroed(pixels.size());
  uint32_t* straight = image.straight.data.get();
  uint32_t* premultiplied = image.premultiplied.data.get();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    if (p != 0) straight[i] = p;
    if ((p >> 24) != 0) premultiplied[i] = PremultiplyPixel(p);
  }
  CanvasFindRuns(pixels.data(), width, height, image.runs, image.rowRuns);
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
