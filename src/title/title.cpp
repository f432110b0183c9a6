// Placeholder until the title scene lands: shows the background colour, leaves on Esc or close.
#include "title/title.h"

#include "input/input_state.h"
#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/screen.h"
#include "render/draw_queue.h"

void scTitle::Run() {
  for (;;) {
    UpdateInput();
    if (g_keys[KEY_ESCAPE]) g_nextScene = SCENE_EXIT;
    DrawTitle();
    if (PumpMessages() != 0) g_nextScene = SCENE_EXIT;
    if (g_nextScene == SCENE_EXIT) return;
  }
}

void scTitle::DrawTitle() {
  SetDrawTarget(kDrawTargetBack);
  ClearScreen();
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
  FlushDrawQueue();
  FlipScreen();
}
