// The drawing calls on the back buffer: blend state, boxes, and images from the image table.
#include "platform/draw.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drawing/backbuffer.h"
#include "drawing/canvas.h"
#include "drawing/image_batch.h"
#include "drawing/image_store.h"
#include "platform/resource_file.h"
#include "platform/screen.h"
#include "platform/screen/touch_pictures.h"
#include "platform/screen/touch_screen.h"
#include "platform/scripted/scripted_state.h"

namespace {

// Turns the game's drawing calls into canvas operations on the back buffer and fills the image
// table that they draw from. Images are looked up by handle, and a drawing call with an unknown
// handle returns -1 without drawing. The blend state persists between calls and affects only
// FillBox; image drawing chooses its blending by the transparent argument. While scripted mode
// records, drawing calls are noted before their arguments are checked, so refused ones appear as
// well.
constexpr int kBlendOpaque = 0;
constexpr int kBlendSubtract = 3;

// The picture file's bytes; on a touch screen its touch version's where it has one.
bool ReadPictureFile(const char* path, std::vector<uint8_t>& bytes) {
  if (IsTouchScreen()) {
    const std::string touch = TouchPicturePath(path);
    if (touch != path && FileReadAll(touch.c_str(), bytes, kMaxImageSize)) return true;
  }
  return FileReadAll(path, bytes, kMaxImageSize);
}

struct BlendState {
  int mode = kBlendOpaque;
  int param = 0;
};

BlendState& Blend() {
  static BlendState state;
  return state;
}

// True when a rectangle at x,y of this size covers the whole screen.
bool CoversScreen(int64_t x, int64_t y, int64_t width, int64_t height) {
  return x <= 0 && y <= 0 && x + width >= kScreenWidth && y + height >= kScreenHeight;
}

Canvas Screen() {
  return Canvas{BackBufferPixels(), kScreenWidth, kScreenHeight, kScreenWidth};
}

// Records a drawing call while scripted mode records them; otherwise nothing is built.
void Record(const char* op, int image, std::initializer_list<int> ints, double scale = 0,
            double angle = 0) {
  if (!ScriptRecordsDrawCalls()) return;
  const StoredImage* stored = GetStoredImage(image);
  ScriptRecordDrawCall(op, stored ? stored->path : std::string(), ints, scale, angle);
}

// Blending reads the premultiplied pixels; a plain copy the straight ones.
CanvasImage View(const StoredImage& image, int transparent) {
  return transparent != 0 ? ViewOf(image) : CopyViewOf(image);
}

}  // namespace

int MakeColor(int r, int g, int b) {
  // Only the low 8 bits of each part count, so 256 wraps to 0 instead of saturating.
  // MakeColor(255, 128, 0) gives 0xFFFF8000.
  return int(0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF));
}

int SetBlendMode(int mode, int param) {
  Record("SetBlendMode", -1, {mode, param});
  // A refused mode leaves the previous blend state in force.
  if (mode != kBlendOpaque && mode != kBlendSubtract) return -1;
  Blend() = BlendState{mode, std::clamp(param, 0, 255)};
  return 0;
}

int FillBox(int x1, int y1, int x2, int y2, int colour) {
  Record("FillBox", -1, {x1, y1, x2, y2, colour});
  const BlendState& blend = Blend();
  // Subtracting is tested first because it needs the pixels already there, so even a full-screen
  // box must not take the plain fill below.
  if (blend.mode == kBlendSubtract) {
    CanvasSubtractFill(Screen(), x1, y1, x2, y2, uint32_t(colour), blend.param);
  } else if (CoversScreen(x1, y1, int64_t(x2) - x1, int64_t(y2) - y1)) {
    // x2 and y2 are exclusive: 0, 0, 640, 480 covers the screen. The sizes are widened to 64 bits
    // before subtracting, so extreme coordinates cannot overflow.
    FillBackBuffer(uint32_t(colour));
  } else {
    CanvasFill(Screen(), x1, y1, x2, y2, uint32_t(colour) | 0xFF000000u);
  }
  return 0;
}

int LoadImage(const char* path) {
  if (path == nullptr) return -1;
  if (ScriptLogging()) ScriptLogLine(std::string("LoadImage ") + path);
  int held = FindImage(path);
  if (held >= 0) return held;
  std::vector<uint8_t> bytes;
  if (!ReadPictureFile(path, bytes)) return -1;
  std::optional<StoredImage> image = DecodeImage(path, bytes);
  if (!image) return -1;
  return StoreImage(std::move(*image));
}

void LoadImages(const char* const* paths, int count, int* handles) {
  // Read in order on this thread (the file layer is not shared); decode on the pool.
  std::vector<EncodedImage> files;
  std::vector<int> fileOf(static_cast<size_t>(std::max(count, 0)), -1);
  for (int i = 0; i < count; ++i) {
    handles[i] = -1;
    if (paths[i] == nullptr) continue;
    if (ScriptLogging()) ScriptLogLine(std::string("LoadImage ") + paths[i]);
    if (FindImage(paths[i]) >= 0) continue;
    bool repeated = false;  // the same path earlier in the batch: decoded once
    for (const EncodedImage& file : files) repeated = repeated || file.path == paths[i];
    if (repeated) continue;
    EncodedImage file{paths[i], {}};
    if (!ReadPictureFile(paths[i], file.bytes)) continue;
    fileOf[static_cast<size_t>(i)] = static_cast<int>(files.size());
    files.push_back(std::move(file));
  }
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  std::vector<std::optional<StoredImage>> decoded = DecodeImageBatch(files, threads);
  // Handles in the order of the paths, as one LoadImage after another would give them.
  for (int i = 0; i < count; ++i) {
    if (paths[i] == nullptr) continue;
    const int file = fileOf[static_cast<size_t>(i)];
    if (file >= 0 && decoded[static_cast<size_t>(file)]) {
      handles[i] = StoreImage(std::move(*decoded[static_cast<size_t>(file)]));
    } else {
      handles[i] = FindImage(paths[i]);
    }
  }
}

int FreeAllImages(int keep) {
  if (ScriptLogging()) ScriptLogLine("FreeAllImages " + std::to_string(keep));
  // The keep argument is only logged; every image is released whatever its value.
  ReleaseAllImages();
  return 0;
}

int GetImageSize(int image, int* width, int* height) {
  const StoredImage* stored = GetStoredImage(image);
  if (stored == nullptr) return -1;
  if (width != nullptr) *width = stored->width;
  if (height != nullptr) *height = stored->height;
  return 0;
}

int DrawImage(int x, int y, int image, int transparent) {
  Record("DrawImage", image, {x, y, transparent});
  const StoredImage* stored = GetStoredImage(image);
  if (stored == nullptr) return -1;
  // An opaque picture over the whole screen hides whatever the frame had before it.
  if ((transparent == 0 || stored->opaque) && CoversScreen(x, y, stored->width, stored->height)) {
    // Must come before the blit, since it concerns what lies under the picture. A transparent draw
    // qualifies only if the image itself is opaque, otherwise the background would show through.
    DiscardBackBufferFill();
  }
  CanvasBlit(Screen(), x, y, View(*stored, transparent),
             CanvasRect{0, 0, stored->width, stored->height}, transparent != 0, false);
  return 0;
}

int DrawImageRegion(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent,
                    int mirrored) {
  Record("DrawImageRegion", image, {x, y, srcX, srcY, w, h, transparent, mirrored});
  const StoredImage* stored = GetStoredImage(image);
  if (stored == nullptr) return -1;
  CanvasBlit(Screen(), x, y, View(*stored, transparent), CanvasRect{srcX, srcY, w, h},
             transparent != 0, mirrored != 0);
  return 0;
}

int DrawImageRegionRotated(int cx, int cy, int srcX, int srcY, int w, int h, double scale,
                           double angle, int image, int transparent, int mirrored) {
  Record("DrawImageRegionRotated", image, {cx, cy, srcX, srcY, w, h, transparent, mirrored}, scale,
         angle);
  const StoredImage* stored = GetStoredImage(image);
  if (stored == nullptr) return -1;
  CanvasBlitRotated(Screen(), cx, cy, View(*stored, transparent), CanvasRect{srcX, srcY, w, h},
                    scale, angle, transparent != 0, mirrored != 0);
  return 0;
}
