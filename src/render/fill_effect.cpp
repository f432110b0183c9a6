// The full-screen fade box.
#include "render/fill_effect.h"

#include "platform/draw.h"
#include "platform/screen.h"

void FillEffect::Draw(int /*arg*/) {
  SetBlendMode(mode, param);
  FillBox(0, 0, kScreenWidth, kScreenHeight, colour);
  SetBlendMode(0, 0);
}
