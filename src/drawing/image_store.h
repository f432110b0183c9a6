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

// A pixel whose straight value differs from its premultiplied one.
struct StraightPixel {
  uint32_t index = 0;  // y * width + x
  uint32_t value = 0;  // straight alpha, 0xAARRGGBB
};

struct StoredImage {
  std::string path;  // the path it was loaded from
  int width = 0;
  int height = 0;
  // Every pixel premultiplied by alpha, 0xAARRGGBB, what blending reads; for an opaque
  // picture these are its straight pixels as well. A zeroed block where only the pixels
  // with some alpha were written, so pages of a picture that hold nothing take no memory.
  ZeroedPixels pixels;
  // A translucent picture's straight pixels wherever they differ from pixels, which with
  // pixels is all a copy without blending needs: those with an alpha between 0 and 255 in
  // order, their places being where pixels has such an alpha (premultiplying keeps it); and
  // those with alpha 0 but some colour (premultiplied to 0) with their places.
  std::vector<uint32_t> straightValues;
  std::vector<StraightPixel> straightUnderZeroAlpha;
  // A translucent picture's straight pixels in full, made the first time a draw copies it
  // without blending (which the game never does), then kept.
  mutable ZeroedPixels straightCopy;
  std::vector<CanvasRun> runs;  // the rows' runs, for blending (see CanvasImage)
  std::vector<uint32_t> rowRuns;
  bool opaque = false;  // every alpha is 255
};

// Builds the stored form of a picture from its rows, top to bottom, each while it is fresh
// from the decoder: no whole decoded copy is ever held. Touches no shared state, so it may
// run on any thread. Throws std::bad_alloc when memory runs out.
class StoredImageBuilder {
 public:
  // Takes the picture's size and allocates its pixel block.
  StoredImageBuilder(const std::string& path, int width, int height);
  // Adds the next row (width pixels); at most height of them.
  void AddRow(const uint32_t* row);
  // The stored image, once every row was added: opacity, premultiplied pixels, straight
  // changes and row runs.
  StoredImage Finish();

 private:
  // The first row with an alpha below 255: the runs start here.
  void StartTranslucent();
  // Appends the runs of one row to the image's.
  void AppendRowRuns(const uint32_t* row);

  StoredImage image_;
  int rows_ = 0;              // rows added so far
  bool translucent_ = false;  // some row so far has an alpha below 255
  std::vector<CanvasRun> rowRunScratch_;
  std::vector<uint32_t> rowOffsetScratch_;
};

// The stored form of decoded pixels (width * height), built row by row.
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
// A drawing view of a stored image for blending (premultiplied pixels and runs).
CanvasImage ViewOf(const StoredImage& image);
// A drawing view of a stored image for copying without blending, which reads its straight
// pixels: a translucent picture's are put together (one allocation) the first time.
CanvasImage CopyViewOf(const StoredImage& image);
// The straight pixels of a stored image, width * height of them (see CopyViewOf); null when
// there is no memory for a translucent picture's.
const uint32_t* StraightPixels(const StoredImage& image);
// Releases every image; their handles stay invalid. Returns how many were released.
int ReleaseAllImages();
