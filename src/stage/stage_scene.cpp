// Placeholder until the stage scene lands: shows the background colour, leaves on Esc or close.
#include "app/scene.h"
#include "input/input_state.h"
#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/screen.h"
#include "render/draw_queue.h"
#include "stage/stage_fire.h"

void StageFire::Run() {
  for (;;) {
    UpdateInput();
    if (g_keys[KEY_ESCAPE]) g_nextScene = SCENE_EXIT;
    SetDrawTarget(kDrawTargetBack);
    ClearScreen();
    FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
    FlushDrawQueue();
    FlipScreen();
    if (PumpMessages() != 0) g_nextScene = SCENE_EXIT;
    if (g_nextScene == SCENE_EXIT) return;
  }
}

void scStageFire::Run() {
  StageFire stage;
  stage.Run();
}
