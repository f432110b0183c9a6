// screenshots OUTDIR: runs the whole program through the scripted platform in the current
// directory (which needs res/) and saves title.png, howto.png, stage.png, miss.png and
// gameover.png in OUTDIR. The bot plays until 150 points, then stands still until the game
// is over; Esc ends the program on the title after the game.
#include <cstdio>
#include <string>

#include "app/win_main.h"
#include "input/input_state.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "stage/stage_bot.h"
#include "stage/stage_scene.h"

namespace {

std::string g_out;
int g_frame = 0;
int32_t g_held = 0;
bool g_playedGame = false;
int g_titleAgain = -1;
bool g_savedStage = false, g_savedMiss = false, g_savedGameOver = false;

void Save(const char* name) {
  const std::string path = g_out + "/" + name;
  if (!SavePresentedPng(path.c_str())) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

ScriptInput Input(int frame) {
  g_frame = frame;
  ScriptInput in;
  if (const StageState* s = RunningStageState()) {
    g_playedGame = true;
    if (s->gameOverDone) return in;
    if (!s->missActive && s->score < 150) {
      g_held = BotButtons(*s, g_held);
      in.pads[0] = g_held;
    }
    return in;
  }
  if (!g_playedGame) {
    if (frame == 45 || frame == 135) in.keys[KEY_Z] = 1;
  } else {
    if (g_titleAgain < 0) g_titleAgain = frame;
    if (frame == g_titleAgain + 60) in.keys[KEY_ESCAPE] = 1;
  }
  return in;
}

// Called after each presented frame: saves the frames worth looking at.
bool Shown(int frame) {
  ClearScriptLog();
  if (frame == 44) Save("title.png");
  if (frame == 130) Save("howto.png");
  const StageState* s = RunningStageState();
  if (s != nullptr) {
    int active = 0;
    for (const ItemSlot& item : s->items) active += item.active;
    if (!g_savedStage && !s->missActive && s->score >= 100 && active >= 6) {
      Save("stage.png");
      g_savedStage = true;
    }
    if (!g_savedMiss && s->missActive && !s->gameOver && s->missStep == 12) {
      Save("miss.png");
      g_savedMiss = true;
    }
    if (!g_savedGameOver && s->gameOver && s->stepFrame == 120) {
      Save("gameover.png");
      g_savedGameOver = true;
    }
  }
  if (g_titleAgain >= 0 && frame == g_titleAgain + 50) Save("title_after.png");
  return frame < 400000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshots OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  ScriptedConfig config;
  config.input = Input;
  config.onFlip = Shown;
  EnableScriptedMode(config);
  const int code = WinMain(nullptr, nullptr, nullptr, 0);
  std::printf("exit code %d after %d frames\n", code, g_frame);
  return code;
}
