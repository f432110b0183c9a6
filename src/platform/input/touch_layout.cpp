// The picture's pixel under a window point, and the key of each touch zone.
#include "platform/input/touch_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/input_devices.h"

namespace {

// Turns a touch, given as fractions of the window, into a picture pixel and that pixel into a scan
// code. PictureAt undoes the scaling plan the picture is drawn with, and TouchKeyAt picks the zone
// by the layout's scene. TouchBordersCount supplies PictureAt's nearest argument. Nothing is kept
// between calls.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

bool Inside(const PixelRect& r, PicturePoint p) {
  return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

}  // namespace

bool PictureAt(const TouchWindow& window, float fx, float fy, PicturePoint& out, bool nearest) {
  if (!(fx >= 0.0f && fx <= 1.0f && fy >= 0.0f && fy <= 1.0f)) return false;  // also NaN
  const ScalingPlan plan = PlanScaling(window.drawWidth, window.drawHeight, window.scaling);
  const PixelRect& d = plan.dest;
  if (d.w <= 0 || d.h <= 0) return false;
  // The drawable pixel under the point, then its place in the picture.
  double px = std::floor(static_cast<double>(fx) * window.drawWidth);
  double py = std::floor(static_cast<double>(fy) * window.drawHeight);
  if (nearest) {
    // The last column is d.x + d.w - 1, as the right edge is exclusive; an fx of exactly 1 gives
    // px = drawWidth, one past the last drawable pixel.
    px = std::clamp(px, static_cast<double>(d.x), static_cast<double>(d.x + d.w - 1));
    py = std::clamp(py, static_cast<double>(d.y), static_cast<double>(d.y + d.h - 1));
  }
  if (px < d.x || px >= d.x + d.w || py < d.y || py >= d.y + d.h) return false;
  // With d.x = 160 and d.w = 960, px = 640 gives 480 * 640 / 960 = 320.
  out.x = static_cast<int>((px - d.x) * kWidth / d.w);
  out.y = static_cast<int>((py - d.y) * kHeight / d.h);
  return out.x >= 0 && out.x < kWidth && out.y >= 0 && out.y < kHeight;
}

int TouchKeyAt(const TouchLayout& layout, PicturePoint point) {
  switch (layout.scene) {
    case TouchScene::kStage:
      // Multiplying avoids rounding 640 / 3: x up to 213 gives Z, 214 to 426 X, and 427 onwards C.
      if (point.x * 3 < kWidth) return KEY_Z;
      return point.x * 3 < kWidth * 2 ? KEY_X : KEY_C;
    case TouchScene::kTitle:
      if (layout.modeLineKey != 0 && Inside(layout.modeLine, point)) return layout.modeLineKey;
      return KEY_RETURN;
    default:
      return 0;
  }
}

bool TouchBordersCount(const TouchLayout& layout) {
  return layout.scene == TouchScene::kStage;
}

bool TouchFollowsSlides(const TouchLayout& layout) {
  return layout.scene == TouchScene::kStage;
}
