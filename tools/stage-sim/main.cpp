// stage-sim: plays the fire stage's rules frame by frame without a window and prints one JSON
// object per step boundary and per miss commit, then a summary.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <random>
#include <string>
#include <vector>

#include "app/scene.h"
#include "app/whole_file.h"
#include "input/input_state.h"
#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "platform/sound.h"
#include "stage/stage_bot.h"
#include "stage/stage_rules.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  uint8_t mode = MODE_NORMAL;
  uint32_t seed = 0;
  long long frames = 0;
  std::string inputPath;
  bool bot = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: stage-sim --mode normal|extra --seed S --frames N [--input FILE] [--bot]\n");
}

// Parses a whole decimal number from 0 to max; false if text is anything else.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = value;
  return true;
}

bool ParseArgs(int argc, char** argv, Options* o) {
  bool haveMode = false, haveSeed = false, haveFrames = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long n = 0;
    if (arg == "--bot") {
      o->bot = true;
      continue;
    }
    if (value == nullptr) return false;
    ++i;
    if (arg == "--mode") {
      if (std::strcmp(value, "normal") == 0) {
        o->mode = MODE_NORMAL;
      } else if (std::strcmp(value, "extra") == 0) {
        o->mode = MODE_EXTRA;
      } else {
        return false;
      }
      haveMode = true;
    } else if (arg == "--seed") {
      if (!ParseNumber(value, UINT32_MAX, &n)) return false;
      o->seed = static_cast<uint32_t>(n);
      haveSeed = true;
    } else if (arg == "--frames") {
      if (!ParseNumber(value, 1ull << 40, &n)) return false;
      o->frames = static_cast<long long>(n);
      haveFrames = true;
    } else if (arg == "--input") {
      o->inputPath = value;
    } else {
      return false;
    }
  }
  return haveMode && haveSeed && haveFrames && !(o->bot && !o->inputPath.empty());
}

// Reads one decimal number of held button bits per line.
bool ReadInput(const std::string& path, std::vector<int32_t>* held) {
  std::string text;
  switch (ReadWholeFile(path.c_str(), text, kMaxInputScriptSize)) {
    case ReadResult::kOk:
      break;
    case ReadResult::kRefused:
      std::fprintf(stderr, "stage-sim: cannot read %s: not a regular file of at most %llu bytes\n",
                   path.c_str(), static_cast<unsigned long long>(kMaxInputScriptSize));
      return false;
    default:
      std::fprintf(stderr, "stage-sim: cannot read %s\n", path.c_str());
      return false;
  }
  std::istringstream in(text);
  std::string line;
  for (long long number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    unsigned long long bits = 0;
    if (!ParseNumber(line.c_str(), INT32_MAX, &bits)) {
      std::fprintf(stderr, "stage-sim: %s:%lld: not a decimal number of button bits\n",
                   path.c_str(), number);
      return false;
    }
    held->push_back(static_cast<int32_t>(bits));
  }
  return true;
}

// The twelve stage sounds, loaded so that the platform's log names each one started. The
// game's own files are used when they can all be opened; otherwise empty stand-ins in a
// temporary folder, which the platform opens without decoding.
class SoundNames {
 public:
  ~SoundNames() {
    if (!tempDir_.empty()) {
      std::error_code ec;
      fs::remove_all(tempDir_, ec);
    }
  }

  bool Load(int32_t* handles) {
    if (LoadFrom("", handles)) return true;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return false;
    for (unsigned n = std::random_device{}();; ++n) {
      tempDir_ = base / ("stage-sim-" + std::to_string(n));
      if (fs::create_directory(tempDir_, ec)) break;
      if (ec) return false;
    }
    for (const char* file : kStageSoundFiles) {
      std::ofstream(tempDir_ / fs::path(file).filename());
    }
    return LoadFrom(tempDir_.string() + "/", handles);
  }

  // The name of a sound started by a log line, or "" when the line is not a sound start.
  std::string NameOf(const std::string& line) const {
    static const std::string kPrefix = "StartSound ";
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) return "";
    const std::string path = line.substr(kPrefix.size());
    for (int i = 0; i < SE_COUNT; ++i) {
      if (paths_[i] == path) return fs::path(kStageSoundFiles[i]).stem().string();
    }
    return path;
  }

 private:
  bool LoadFrom(const std::string& folder, int32_t* handles) {
    for (int i = 0; i < SE_COUNT; ++i) {
      paths_[i] = folder.empty() ? kStageSoundFiles[i]
                                 : folder + fs::path(kStageSoundFiles[i]).filename().string();
      handles[i] = LoadSound(paths_[i].c_str(), 3);
      if (handles[i] < 0) return false;
    }
    return true;
  }

  fs::path tempDir_;
  std::string paths_[SE_COUNT];
};

std::string Json(const char* event, long long frame, long long step, const StageState& s,
                 const std::vector<std::string>& sounds) {
  std::string out = "{\"event\":\"";
  out += event;
  out += "\",\"frame\":" + std::to_string(frame) + ",\"step\":" + std::to_string(step);
  out += ",\"score\":" + std::to_string(s.score);
  out += ",\"missCount\":" + std::to_string(s.missCount);
  out += ",\"catcherPos\":" + std::to_string(s.catcherPos);
  out += ",\"framesPerStep\":" + std::to_string(s.framesPerStep);
  out += ",\"spawnsPerEvent\":" + std::to_string(s.spawnsPerEvent);
  out += ",\"missActive\":" + std::to_string(s.missActive);
  out += ",\"gameOver\":" + std::to_string(s.gameOver);
  out += ",\"missPos\":" + std::to_string(s.missPos);
  out += ",\"missKind\":" + std::to_string(s.missKind);
  out += ",\"items\":[";
  bool first = true;
  for (const ItemSlot& item : s.items) {
    if (!item.active) continue;
    out += first ? "[" : ",[";
    out += std::to_string(item.kind) + "," + std::to_string(item.step) + "]";
    first = false;
  }
  out += "],\"sounds\":[";
  for (size_t i = 0; i < sounds.size(); ++i) {
    out += (i ? ",\"" : "\"") + sounds[i] + "\"";
  }
  out += "]}\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, &opt)) {
    Usage();
    return 2;
  }
  std::vector<int32_t> script;
  if (!opt.inputPath.empty() && !ReadInput(opt.inputPath, &script)) return 1;

  ScriptedConfig config;
  config.seed = opt.seed;
  EnableScriptedMode(config);
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "stage-sim: the platform did not start\n");
    return 1;
  }
  SeedRandom(opt.seed);
  g_mode = opt.mode;

  auto stage = std::make_unique<StageFire>();
  StageState& s = stage->state;
  for (int32_t& image : s.images) image = -1;
  SoundNames names;
  if (!names.Load(s.sounds)) {
    std::fprintf(stderr, "stage-sim: cannot set up the sound names\n");
    PlatformEnd();
    return 1;
  }
  ResetStage(s);
  ClearScriptLog();

  long long frame = 0, steps = 0, missesStarted = 0;
  std::vector<std::string> sounds;
  for (; frame < opt.frames && !s.gameOverDone; ++frame) {
    g_prevButtons = g_buttons;
    if (opt.bot) {
      g_buttons = BotButtons(s, g_prevButtons);
    } else {
      g_buttons = frame < static_cast<long long>(script.size()) ? script[frame] : 0;
    }
    const GameTick tick = TickGame(s);
    const char* event = nullptr;
    if (tick.stepEnded) {
      event = "step";
      ++steps;
      if (s.missActive) ++missesStarted;
    } else if (tick.missCommitted) {
      event = "commit";
    }
    for (const std::string& line : ScriptLog()) {
      std::string name = names.NameOf(line);
      if (!name.empty()) sounds.push_back(std::move(name));
    }
    ClearScriptLog();
    if (event != nullptr) {
      std::fputs(Json(event, frame, steps, s, sounds).c_str(), stdout);
      sounds.clear();
    }
  }
  std::printf(
      "{\"event\":\"summary\",\"mode\":\"%s\",\"seed\":%u,\"frames\":%lld,\"steps\":%lld,"
      "\"score\":%d,\"missCount\":%d,\"missesStarted\":%lld,\"gameOver\":%d,"
      "\"gameOverDone\":%d,\"best\":%d}\n",
      opt.mode == MODE_EXTRA ? "extra" : "normal", opt.seed, frame, steps, s.score, s.missCount,
      missesStarted, s.gameOver, s.gameOverDone, g_hiscore[opt.mode]);
  PlatformEnd();
  DisableScriptedMode();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
