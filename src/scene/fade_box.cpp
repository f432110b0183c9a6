// The full-screen fade box.
#include "scene/fade_box.h"

#include "platform/draw.h"
#include "platform/screen.h"
#include "scene/draw_queue.h"

// Fades the screen by subtracting a white box, queued with key 0 so that entries with larger keys
// are drawn before it.
void FillEffect::Draw(int /*arg*/) {
  SetBlendMode(mode, param);
  FillBox(0, 0, kScreenWidth, kScreenHeight, colour);
  SetBlendMode(0, 0);
}

bool StepFade(int32_t& state, int32_t requested, int32_t running, int32_t& count) {
  if (state == requested) {
    count = 0;
    state = running;
  }
  // The starting call counts as frame 1, so call 40 returns true.
  return ++count >= kFadeFrames;
}

void QueueFadeBox(FillEffect& box, int param) {
  box.mode = 3;
  box.colour = MakeColor(255, 255, 255);
  box.param = param;
  QueueDraw(&box, 0);
}
