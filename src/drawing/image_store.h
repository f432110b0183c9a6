// The table of loaded images: handles, the pixels behind them, and the path memo.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/canvas.h"

// A zero-initialised pixel block, released with free.
struct ZeroedPixels {
  struct Free {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t[], Free> data;
};

struct StoredImage {
  std::string path;  // the path it was loaded from
  int width = 0;
  int height = 0;
  // Straight alpha, 0xAARRGGBB, as decoded, or, for a picture with many blank pages, in a
  // zeroed block where only the non-zero pixels were written, so those pages take no memory.
  std::vector<uint32_t> decoded;
  ZeroedPixels sparse;
  ZeroedPixels premultiplied;   // the same, premultiplied by alpha; empty when opaque
  std::vector<CanvasRun> runs;  // the rows' runs, for blending (see CanvasImage)
  std::vector<uint32_t> rowRuns;
  bool opaque = false;  // every alpha is 255

  // The straight pixels, width * height of them, row by row.
  const uint32_t* Pixels() const { return sparse.data ? sparse.data.get() : decoded.data(); }
};

// Builds the stored form of decoded pixels (width * height): opacity, premultiplied copy and
// row runs. Touches no shared state, so it may run on any thread.
StoredImage PrepareImage(const std::string& path, int width, int height,
                         std::vector<uint32_t> pixels);
// Puts a prepared image in the table and returns its new handle >= 0.
int StoreImage(StoredImage image);
// Takes decoded pixels (width * height) and returns a new handle >= 0.
int AddImage(const std::string& path, int width, int height, std::vector<uint32_t> pixels);
// The handle of a held image loaded from path, or -1.
int FindImage(const std::string& path);
// The image behind a handle, or null for an invalid or released handle.
const StoredImage* GetStoredImage(int handle);
// A drawing view of a stored image.
CanvasImage ViewOf(const StoredImage& image);
// Releases every image; their handles stay invalid. Returns how many were released.
int ReleaseAllImages();
