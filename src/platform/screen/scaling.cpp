// The window's first size and the rectangles of the two scaling modes.
#include "platform/screen/scaling.h"

#include <algorithm>

namespace {

// Integer arithmetic that places a 640x480 picture in a drawable area and picks whole-number
// window scales. PlanScaling turns away empty areas, tries a whole multiple in sharp mode and
// leaves the rest to Fit. Nothing is stored between calls, so they may come in any order.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

PixelRect Centred(int areaWidth, int areaHeight, int w, int h) {
  return PixelRect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

ScalingPlan Fit(int width, int height) {
  // The largest 4:3 rectangle: full width if the area is at least 4:3 tall, else full height.
  int w = width;
  int h = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  if (h > height) {
    h = height;
    w = static_cast<int>(static_cast<long long>(height) * 4 / 3);
  }
  // A sliver can round a side down to nothing: width 1 gives h = 3 / 4 = 0, so the plan stays
  // empty.
  if (w <= 0 || h <= 0) return ScalingPlan{};
  ScalingPlan plan{Centred(width, height, w, h), 0};
  // An exact multiple needs no second pass.
  if (w % kWidth == 0 && h == w / kWidth * kHeight) return plan;
  // Rounding up means the linear pass only shrinks: a 1000x700 area gives 933x700 and (933 + 639)
  // / 640 = 2, so 1280x960 is scaled down.
  plan.upscale = std::max(1, (w + kWidth - 1) / kWidth);
  return plan;
}

}  // namespace

ScalingPlan PlanScaling(int width, int height, ScalingMode mode) {
  if (width <= 0 || height <= 0) return ScalingPlan{};
  if (mode == ScalingMode::kSharp) {
    const int k = std::min(width / kWidth, height / kHeight);
    if (k >= 1) return ScalingPlan{Centred(width, height, kWidth * k, kHeight * k), 0};
  }
  return Fit(width, height);
}

int InitialWindowScale(int usableWidth, int usableHeight) {
  const long long w = static_cast<long long>(std::max(usableWidth, 0)) * 9 / 10;
  const long long h = static_cast<long long>(std::max(usableHeight, 0)) * 9 / 10;
  return static_cast<int>(std::max(1LL, std::min(w / kWidth, h / kHeight)));
}

int CappedWindowScale(int asked, int usableWidth, int usableHeight) {
  // With 1920x1040 usable, fits is min(3, 2) = 2: asking for 4 gives 2, asking for 0 or less gives
  // 1.
  const long long fits = std::max(0LL, std::min(static_cast<long long>(usableWidth) / kWidth,
                                                static_cast<long long>(usableHeight) / kHeight));
  return static_cast<int>(std::max(1LL, std::min(static_cast<long long>(asked), fits)));
}

const char* ScalingModeName(ScalingMode mode) {
  return mode == ScalingMode::kFit ? "fit" : "sharp";
}
