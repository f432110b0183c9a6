// scene-soak: runs ROUNDS (default 200) rounds of the title and a game through the scripted
// platform with the project's art, and prints the peak resident memory after the first and
// the last round. Each round: the title fades in, Z starts, the bot plays 600 frames, F12
// leaves, the closing fade runs and the title follows.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "scene/scene.h"
#include "stage/bot_script.h"
#include "stage/stage_scene.h"
#include "title/title.h"

namespace {

// Z on every title once its fade is done; the bot plays 600 frames of each game, then F12.
BotScriptPlan SoakPlan() {
  BotScriptPlan plan;
  plan.titleKeys = {{-1, 45, KEY_Z}};
  plan.leaveAfter = 600;
  return plan;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  if (chdir(KESSARIA_SOURCE_DIR) != 0) return 1;
  BotScript script(SoakPlan());
  ScriptedConfig config;
  config.input = [&script](int frame) { return script.Input(frame); };
  config.onFlip = [](int) {
    ClearScriptLog();
    return true;
  };
  EnableScriptedMode(config);
  if (PlatformInit() != 0) return 1;
  for (int round = 1; round <= rounds; ++round) {
    scTitle title;
    title.Run();
    if (g_nextScene != SCENE_STAGE) {
      std::fprintf(stderr, "round %d: the title did not start a game\n", round);
      return 1;
    }
    scStageFire stage;
    stage.Run();
    if (g_nextScene != SCENE_TITLE) {
      std::fprintf(stderr, "round %d: the game did not return to the title\n", round);
      return 1;
    }
    if (round == 1 || round == rounds) {
      std::printf("after round %d: peak RSS %ld KiB, %d frames\n", round, PeakKilobytes(),
                  ScriptFrame());
    }
  }
  PlatformEnd();
  return 0;
}
