// Plays the game headless through the scripted platform and saves its main screens as PNGs:
// the title, the how-to page, a busy stage, a miss, the game over and the title after it, in
// both modes. Run from the source root: kessaria-screenshots OUTDIR
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/start_up.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "stage/bot_script.h"
#include "stage/stage_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrames = 60000;

struct Run {
  bool extra = false;  // start in the second mode (a best of 1000 is already saved)
  fs::path out;        // where the pictures go
  BotScript script{BotScriptPlan{}};
  int frame = 0;
  bool stopped = false;  // the bot has let go, so misses follow
  std::set<std::string> saved;
  std::string pending;  // picture to save at the next flip
};

Run g_run;

// First play: Z on the title, then on the how-to page, each once its fade is done. With a best
// of 1000: Down switches to the second mode, then Z starts it. Esc ends the title after the game.
BotScriptPlan ShotPlan(bool extra) {
  BotScriptPlan plan;
  plan.titleKeys = {{0, 45, extra ? KEY_DOWN : KEY_Z}, {0, 135, KEY_Z}, {1, 46, KEY_ESCAPE}};
  plan.keepPlaying = [](const StageState&) { return !g_run.stopped; };
  return plan;
}

// Picks the picture of a game's frame; once one is saved, the bot lets go after 60 points.
void WatchStage(Run& r, const StageState& s, const std::string& prefix) {
  int active = 0;
  for (const ItemSlot& item : s.items) active += item.active;
  if (!r.stopped && s.score >= 40 && active >= 4 && !r.saved.count(prefix + "stage")) {
    r.pending = prefix + "stage";
  }
  if (s.score >= 60 && r.saved.count(prefix + "stage")) r.stopped = true;
  if (s.missActive && !s.gameOver && s.missStep >= 12 && !r.saved.count(prefix + "miss")) {
    r.pending = prefix + "miss";
  }
  if (s.gameOver && s.stepFrame >= 120 && !r.saved.count(prefix + "gameover")) {
    r.pending = prefix + "gameover";
  }
}

// Picks the picture of a title frame, just before the script presses its next key.
void WatchTitle(Run& r, const std::string& prefix) {
  const int at = r.script.VisitFrame();
  if (r.script.TitleVisits() == 1) {
    if (at == 44) r.pending = r.extra ? "title_best" : "title_first";
    if (at == 134) r.pending = r.extra ? "title_extra" : "howto";
  } else if (at == 44) {
    r.pending = prefix + "title_after";
  }
}

ScriptInput Input(int frame) {
  Run& r = g_run;
  r.frame = frame;
  const std::string prefix = r.extra ? "extra_" : "normal_";
  const StageState* s = RunningStageState();
  if (s != nullptr && !s->gameOverDone) WatchStage(r, *s, prefix);
  const ScriptInput in = r.script.Input(frame);
  if (s == nullptr) WatchTitle(r, prefix);
  return in;
}

bool OnFlip(int) {
  Run& r = g_run;
  if (!r.pending.empty()) {
    const fs::path file = r.out / (r.pending + ".png");
    if (SavePresentedPng(file.c_str())) std::printf("%s\n", file.c_str());
    r.saved.insert(r.pending);
    r.pending.clear();
  }
  return r.frame < kMaxFrames;
}

int Play(bool extra, const fs::path& out, const fs::path& res) {
  const fs::path dir = fs::temp_directory_path() / ("kessaria-shots-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(res, dir / "res");
  if (extra) {
    // a saved best of 1000 in the first mode opens the second one
    const char save[15] = {'t', 'o', 'v', 'r', 'e', 'k', 0, char(0xE8), 3, 0, 0, 0, 0, 0, 0};
    std::ofstream(dir / "hisc.sav", std::ios::binary).write(save, sizeof save);
  }
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  g_run = Run{};
  g_run.extra = extra;
  g_run.out = out;
  g_run.script = BotScript(ShotPlan(extra));
  ScriptedConfig config;
  config.seed = extra ? 11 : 5;
  config.input = Input;
  config.onFlip = OnFlip;
  EnableScriptedMode(config);
  const int code = WinMain(nullptr, nullptr, nullptr, 0);
  DisableScriptedMode();
  fs::current_path(back);
  fs::remove_all(dir);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR   (run from the source root, where res/ is)\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  const fs::path res = fs::absolute("res");
  if (!fs::is_directory(res)) {
    std::fprintf(stderr, "no res/ folder here\n");
    return 2;
  }
  fs::create_directories(out);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int code = Play(false, out, res);
  if (code == 0) code = Play(true, out, res);
  return code == 0 ? 0 : 1;
}
