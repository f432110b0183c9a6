// Where the 640x480 picture goes in the window: the window's first size and the rectangles of
// the two scaling modes. Plain arithmetic, no SDL.
#pragma once

enum class ScalingMode { kSharp, kFit };

// A rectangle in the window's drawable pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelRect&) const = default;
};

// How one frame is drawn: upscale 0 copies the picture straight to dest with nearest sampling;
// upscale k >= 1 first copies it at k times its size into a target with nearest sampling, then
// that target to dest with linear filtering.
struct ScalingPlan {
  PixelRect dest;
  int upscale = 0;
  bool operator==(const ScalingPlan&) const = default;
};

// The plan for a drawable area of width x height pixels. Sharp: the largest whole multiple,
// centred with borders. Fit: the largest 4:3 rectangle, centred, by way of the smallest whole
// multiple at least as large. A sharp window smaller than 640x480 is drawn as fit. An empty
// area gives an empty dest.
ScalingPlan PlanScaling(int width, int height, ScalingMode mode);
// The whole multiple of 640x480 for a new window: the largest that fits in 90% of the usable
// display area, at least 1.
int InitialWindowScale(int usableWidth, int usableHeight);
// A whole multiple asked for (--scale): as asked when 640x480 times it fits in the usable display
// area, else the largest that fits, at least 1.
int CappedWindowScale(int asked, int usableWidth, int usableHeight);
// The name of a mode as config.ini stores it ("sharp", "fit").
const char* ScalingModeName(ScalingMode mode);
