// The image table. Handles are never reused, so a handle kept past FreeAllImages stays invalid.
#include "platform/image_store.h"

#include <unordered_map>
#include <utility>

namespace {

// Stores images in a vector where a handle is firstHandle plus the index. AddImage appends and
// records the path, FindImage looks that path up, and GetStoredImage turns a handle back into an
// index. ReleaseAllImages empties the table but moves firstHandle on, which keeps old handles out
// of range.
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

int AddImage(const std::string& path, int width, int height, std::vector<uint32_t> pixels) {
  ImageTable& table = Table();
  StoredImage image;
  image.path = path;
  image.width = width;
  image.height = height;
  image.premultiplied.resize(pixels.size());
  image.opaque = true;
  for (size_t i = 0; i < pixels.size(); ++i) {
    image.premultiplied[i] = PremultiplyPixel(pixels[i]);
    image.opaque = image.opaque && (pixels[i] >> 24) == 255;
  }
  image.pixels = std::move(pixels);
  int handle = table.firstHandle + int(table.images.size());
  table.images.push_back(std::move(image));
  table.byPath[path] = handle;
  return handle;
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
  // The pointer goes into the vector, so it holds only until the next AddImage, which may move the
  // elements, or ReleaseAllImages.
  return &table.images[size_t(index)];
}

CanvasImage ViewOf(const StoredImage& image) {
  return CanvasImage{image.pixels.data(), image.premultiplied.data(), image.width, image.height,
                     image.opaque};
}

int ReleaseAllImages() {
  ImageTable& table = Table();
  int count = int(table.images.size());
  // Must use the count taken before the clear: after handles 0 to 2 are released, the next image
  // gets 3, and handle 1 gives index -2.
  table.firstHandle += count;
  table.images.clear();
  table.images.shrink_to_fit();
  table.byPath.clear();
  return count;
}
