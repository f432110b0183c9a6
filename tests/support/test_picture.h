// A picture for the canvas's tests, held as the image table holds one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/canvas.h"
#include "drawing/canvas_runs.h"

namespace test_support {

// Straight 0xAARRGGBB pixels, their premultiplied copy, whether every pixel is opaque, and the
// row runs once FindRuns has found them.
struct TestPicture {
  TestPicture() = default;
  TestPicture(int w, int h, std::vector<uint32_t> px) : width(w), height(h), pixels(std::move(px)) {
    for (uint32_t p : pixels) {
      premultiplied.push_back(PremultiplyPixel(p));
      opaque = opaque && (p >> 24) == 255;
    }
  }
  // Finds the row runs, which View then hands to the canvas.
  void FindRuns() { CanvasFindRuns(pixels.data(), width, height, runs, rowRuns); }
  // The picture as the canvas draws it: with its row runs when they were found.
  CanvasImage View() const {
    const bool found = !rowRuns.empty();
    return CanvasImage{pixels.data(),
                       premultiplied.data(),
                       width,
                       height,
                       opaque,
                       found ? runs.data() : nullptr,
                       found ? rowRuns.data() : nullptr};
  }

  int width = 0, height = 0;
  std::vector<uint32_t> pixels, premultiplied;
  bool opaque = true;
  std::vector<CanvasRun> runs;
  std::vector<uint32_t> rowRuns;
};

}  // namespace test_support
