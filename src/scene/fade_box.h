// The full-screen fade box, and the 40-frame fade recipe.
#pragma once
#include <cstdint>

#include "scene/draw_queue.h"

constexpr int kFadeFrames = 40;

class FillEffect : public drawcue {
 public:
  int32_t mode;    // blend mode (3: subtractive)
  int32_t param;   // blend strength 0..255
  int32_t colour;  // box colour from MakeColor
  // Fills the whole screen under (mode, param), then turns blending off.
  void Draw(int arg) override;
};

// One frame of a fade. A fade that was asked for (state == requested) starts: state becomes
// running and count 0. Then the frame is counted; true in the fade's 40th frame.
bool StepFade(int32_t& state, int32_t requested, int32_t running, int32_t& count);
// Makes box the white subtractive fade box at strength param and queues it with key 0.
void QueueFadeBox(FillEffect& box, int param);

// Strength of frame k (1..40) of a fade from black: (40 - k) * 255 / 40.
constexpr int FadeInParam(int k) {
  return (kFadeFrames - k) * 255 / kFadeFrames;
}
// Strength of frame k (1..40) of a fade to black: k * 255 / 40.
constexpr int FadeOutParam(int k) {
  return k * 255 / kFadeFrames;
}
