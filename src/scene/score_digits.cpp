// The score digits of the title and the stage, drawn from the 60x60 cells of score_number.png.
#include "scene/score_digits.h"

#include "platform/draw.h"

namespace {
constexpr int kDigitCell = 60;
constexpr int kDigitStep = 40;
}  // namespace

void DrawScoreDigits(int value, int x, int y, int image) {
  if (value == 0) {
    DrawImageRegion(x, y, 0, 0, kDigitCell, kDigitCell, image, 1, 0);
    return;
  }
  for (; value > 0; value /= 10, x -= kDigitStep) {
    DrawImageRegion(x, y, kDigitCell * (value % 10), 0, kDigitCell, kDigitCell, image, 1, 0);
  }
}
