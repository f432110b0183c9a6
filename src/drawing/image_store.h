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
  // Straight alpha, 0xAARRGGBB, in a zeroed block where only the non-zero pixels were
  // written, so pages of a picture that hold nothing take no memory.
  ZeroedPixels straight;
  ZeroedPixels premultiplied;   // the same, premultiplied by alpha; empty when opaque
  std::vector<CanvasRun> runs;  // the rows' runs, for blending (see CanvasImage)
  std::vector<uint32_t> rowRuns;
  bool opaque = false;  // every alpha is 255

  // The straight pixels, width * height of them, row by row.
  const uint32_t* Pixels() const { return straight.data.get(); }
};

// Builds the stored form of a picture from its rows, top to bottom, each while it is fresh
// from the decoder: no whole decoded copy is ever held. Touches no shared state, so it may
// run on any thread. Throws std::bad_alloc when memory runs out.
class StoredImageBuilder {
 public:
  // Takes the picture's size (both > 0) and allocates its straight block.
  StoredImageBuilder(const std::string& path, int width, int height);
  // Adds the next row (width pixels); at most height of them.
  void AddRow(const uint32_t* row);
  // The stored image, once every row was added: opacity, premultiplied copy and row runs.
  StoredImage Finish();

 private:
  // The first row with an alpha below 255: the premultiplied copy and the runs start here.
  void StartTranslucent();
  // Appends the runs of one row to the image's.
  void AppendRowRuns(const uint32_t* row);

  StoredImage image_;
  int rows_ = 0;  // rows added so far
  std::vector<CanvasRun> rowRunScratch_;
  std::vector<uint32_t> rowOffsetScratch_;
};

// The stored form of decoded pixels (width * height, both > 0), built row by row.
StoredImage PrepareImage(const std::string& path, int width, int height,
                         const std::vector<uint32_t>& pixels);
// Puts a prepared image in the table and returns its new handle >= 0.
int StoreImage(StoredImage image);
// Takes decoded pixels (width * height) and returns a new handle >= 0.
int AddImage(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// The handle of a held image loaded from path, or -1.
int FindImage(const std::string& path);
// The image behind a handle, or null for an invalid or released handle.
const StoredImage* GetStoredImage(int handle);
// A drawing view of a stored image.
CanvasImage ViewOf(const StoredImage& image);
// Releases every image; their handles stay invalid. Returns how many were released.
int ReleaseAllImages();
