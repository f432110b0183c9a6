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

#include "app/win_main.h"
#include "platform/input_devices.h"
#include "platform/scripted.h"
#include "stage/stage_bot.h"
#include "stage/stage_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrames = 60000;

struct Run {
  bool extra = false;  // start in the second mode (a best of 1000 is already saved)
  fs::path out;        // where the pictures go
  int frame = 0;
  int32_t held = 0;      // bot buttons of the previous frame
  int stageStart = -1;   // first stage frame
  int f12At = -1;        // frame in which F12 was pressed
  int leftStageAt = -1;  // first title frame after the game
  bool stopped = false;  // the bot has let go, so misses follow
  std::set<std::string> saved;
  std::string pending;  // picture to save at the next flip
};

Run g_run;

ScriptInput Press(int code) {
  ScriptInput in;
  in.keys[code] = 1;
  return in;
}

ScriptInput Input(int frame) {
  Run& r = g_run;
  r.frame = frame;
  const std::string prefix = r.extra ? "extra_" : "normal_";
  if (const StageState* s = RunningStageState()) {
    if (r.stageStart < 0) r.stageStart = frame;
    ScriptInput in;
    if (s->gameOverDone) {
      // leave once the best is recorded; a held F12 would restart the closing fade every frame
      if (r.f12At < 0) {
        r.f12At = frame;
        return Press(KEY_F12);
      }
      return in;
    }
    int active = 0;
    for (const ItemSlot& item : s->items) active += item.active;
    if (!r.stopped && s->score >= 40 && active >= 4 && !r.saved.count(prefix + "stage")) {
      r.pending = prefix + "stage";
    }
    if (s->score >= 60 && r.saved.count(prefix + "stage")) r.stopped = true;
    if (s->missActive && !s->gameOver && s->missStep >= 12 && !r.saved.count(prefix + "miss")) {
      r.pending = prefix + "miss";
    }
    if (s->gameOver && s->stepFrame >= 120 && !r.saved.count(prefix + "gameover")) {
      r.pending = prefix + "gameover";
    }
    if (!s->missActive && !r.stopped) {
      r.held = BotButtons(*s, r.held);
      in.pads[0] = r.held;
    }
    return in;
  }
  if (r.stageStart < 0) {
    if (!r.extra) {
      // first play: the title, then the how-to page, each started once its fade is done
      if (frame == 44) r.pending = "title_first";
      if (frame == 45 || frame == 135) return Press(KEY_Z);
      if (frame == 134) r.pending = "howto";
    } else {
      if (frame == 44) r.pending = "title_best";
      if (frame == 45) return Press(KEY_DOWN);
      if (frame == 134) r.pending = "title_extra";
      if (frame == 135) return Press(KEY_Z);
    }
    return ScriptInput{};
  }
  if (r.leftStageAt < 0) r.leftStageAt = frame;
  if (frame == r.leftStageAt + 44) r.pending = prefix + "title_after";
  if (frame == r.leftStageAt + 46) return Press(KEY_ESCAPE);
  return ScriptInput{};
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
