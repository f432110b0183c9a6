// stage-sim: plays the fire stage's rules frame by frame without a window and prints one JSON
// object per step boundary and per miss commit, then a summary. With --replay it plays a
// recorded game and checks its outcome; with --draw-calls it also prints each frame's drawing.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/png_encode.h"
#include "files/whole_file.h"
#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "platform/sound.h"
#include "replay/replay_load.h"
#include "replay/replay_player.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "stage/stage_bot.h"
#include "stage/stage_rules.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {

namespace fs = std::filesystem;

// Filled by ParseArgs. An empty inputPath or replayPath means the option was not given. In a
// replay run main overwrites mode with the recorded one, while seed and frames keep their zero
// defaults.
struct Options {
  uint8_t mode = MODE_NORMAL;
  uint32_t seed = 0;
  long long frames = 0;
  std::string inputPath;
  bool bot = false;
  std::string replayPath;
  bool drawCalls = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: stage-sim --mode normal|extra --seed S --frames N [--input FILE] [--bot]"
               " [--draw-calls]\n"
               "       stage-sim --replay FILE [--draw-calls]\n");
}

// Parses a whole decimal number from 0 to max; false if text is anything else.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long* out) {
  // The first character must be a digit because strtoull skips leading blanks and accepts a sign:
  // "-1" would come back as a huge positive number instead of failing.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // end stops at the first character that is not a digit, so "12x" is refused here. On failure
  // *out keeps its old value.
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = value;
  return true;
}

// Switches without a value are handled first, and everything after them takes the next argument as
// its value. If an option is repeated, the last one counts. Any false return makes main print the
// usage and exit with 2.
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
    if (arg == "--draw-calls") {
      o->drawCalls = true;
      continue;
    }
    // Reached by the last argument when it is neither --bot nor --draw-calls; those two may stand
    // last because they are tested above.
    if (value == nullptr) return false;
    // Steps over the value, so with "--seed 7 --bot" the index goes from 1 to 2 here and the loop
    // moves on to --bot at 3.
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
      // The limit of 2^40 keeps the cast to a signed long long exact.
      if (!ParseNumber(value, 1ull << 40, &n)) return false;
      o->frames = static_cast<long long>(n);
      haveFrames = true;
    } else if (arg == "--input") {
      o->inputPath = value;
    } else if (arg == "--replay") {
      o->replayPath = value;
    } else {
      return false;
    }
  }
  // A recorded game fixes its own mode, length and buttons, so a replay refuses the options that
  // would set them; --draw-calls is still allowed.
  if (!o->replayPath.empty()) {
    return !haveMode && !haveSeed && !haveFrames && !o->bot && o->inputPath.empty();
  }
  // Buttons come from the bot or from a file, not both. With neither, the game runs with no
  // buttons held.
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
  // Lines are numbered from 1 for the error message. A blank line counts as an error, since
  // ParseNumber refuses empty text, but one newline at the end of the file adds no extra line.
  for (long long number = 1; std::getline(in, line); ++number) {
    // Files with CRLF line ends keep the '\r' after getline, and ParseNumber would refuse it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    unsigned long long bits = 0;
    // The INT32_MAX limit makes the cast below lossless and keeps the held bits non-negative.
    if (!ParseNumber(line.c_str(), INT32_MAX, &bits)) {
      std::fprintf(stderr, "stage-sim: %s:%lld: not a decimal number of button bits\n",
                   path.c_str(), number);
      return false;
    }
    held->push_back(static_cast<int32_t>(bits));
  }
  return true;
}

// A temporary folder, removed with everything in it at exit.
class TempFolder {
 public:
  // Uses the error_code form because a destructor must not throw. If Get was not called, or could
  // not make a folder, path_ is empty and nothing is removed.
  ~TempFolder() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  // The folder, made at the first call; empty when it cannot be made.
  const fs::path& Get() {
    // Only success is remembered: after a failure path_ is still empty and the next call tries
    // again.
    if (!path_.empty()) return path_;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return path_;
    // Starts at a random number so that runs side by side seldom meet. create_directory returns
    // false without an error when the folder already exists, and then the next number is tried; a
    // real error ends the search. So a folder that was there before is not adopted, nor removed at
    // exit.
    for (unsigned n = std::random_device{}();; ++n) {
      fs::path candidate = base / ("stage-sim-" + std::to_string(n));
      if (fs::create_directory(candidate, ec)) {
        path_ = candidate;
        break;
      }
      if (ec) break;
    }
    return path_;
  }

 private:
  fs::path path_;
};

// The stage's sixteen images for --draw-calls: the game's own from res/img under the current
// directory, or for each one missing a one-pixel stand-in of the same file name, so that every
// drawing call names its image.
bool LoadDrawnImages(int32_t* handles, TempFolder& temp) {
  const int mode = ModeIndex();
  for (int slot = 0; slot < IMG_COUNT; ++slot) {
    // Three slots have a file for each mode; the others take theirs from the common table, indexed
    // by slot.
    const char* path = slot == IMG_BACKGROUND       ? kBackgroundFiles[mode]
                       : slot == IMG_CATCHER        ? kCatcherFiles[mode]
                       : slot == IMG_CATCHER_ACTION ? kCatcherActionFiles[mode]
                                                    : kStageImageFiles[slot];
    handles[slot] = LoadImage(path);
    if (handles[slot] >= 0) continue;
    // The folder is made only when the first image is missing, so a full set of images leaves the
    // disk untouched.
    if (temp.Get().empty()) return false;
    const fs::path standIn = temp.Get() / fs::path(path).filename();
    const uint32_t pixel = 0xFF808080u;
    if (!WriteRgbPng(standIn.string().c_str(), &pixel, 1, 1)) return false;
    handles[slot] = LoadImage(standIn.string().c_str());
    if (handles[slot] < 0) return false;
  }
  return true;
}

// One JSON line with the drawing calls recorded since the last one, then forgets them.
std::string DrawCallsJson(long long frame) {
  struct Names {
    const char* op;
    std::vector<const char*> ints;
  };
  // The names follow the order in which the platform records each call's integers, so a change to
  // one must be made to the other. An operation not listed here is still printed, but without its
  // integers.
  static const Names kNames[] = {
      {"SetBlendMode", {"mode", "value"}},
      {"FillBox", {"x1", "y1", "x2", "y2", "colour"}},
      {"DrawImage", {"x", "y", "transparent"}},
      {"DrawImageRegion", {"x", "y", "srcX", "srcY", "w", "h", "transparent", "mirror"}},
      {"DrawImageRegionRotated", {"cx", "cy", "srcX", "srcY", "w", "h", "transparent", "mirror"}},
  };
  std::string out = "{\"event\":\"draw\",\"frame\":" + std::to_string(frame) + ",\"calls\":[";
  bool first = true;
  for (const DrawCall& call : ScriptDrawCalls()) {
    if (call.op == "FlipScreen") continue;
    out += first ? "{" : ",{";
    first = false;
    out += "\"op\":\"" + call.op + "\"";
    // rfind with position 0 tests for a prefix, so this covers DrawImage and both of its region
    // forms.
    if (call.op.rfind("DrawImage", 0) == 0) {
      out += ",\"image\":\"" + fs::path(call.image).filename().string() + "\"";
    }
    for (const Names& names : kNames) {
      if (call.op != names.op) continue;
      // Stops at the shorter list, so a surplus integer or name is dropped and neither array is
      // read past its end.
      for (size_t i = 0; i < call.ints.size() && i < names.ints.size(); ++i) {
        out += std::string(",\"") + names.ints[i] + "\":" + std::to_string(call.ints[i]);
      }
    }
    // Nine significant digits are enough to tell any two floats apart. Each number takes at most
    // 16 characters, so with the two labels the text stays near 50 of the 96 bytes.
    if (call.op == "DrawImageRegionRotated") {
      char numbers[96];
      std::snprintf(numbers, sizeof numbers, ",\"scale\":%.9g,\"angle\":%.9g", call.scale,
                    call.angle);
      out += numbers;
    }
    out += "}";
  }
  ClearScriptDrawCalls();
  return out + "]}\n";
}

// The twelve stage sounds, loaded so that the platform's log names each one started. The
// game's own files are used when they can all be opened; otherwise empty stand-ins in a
// temporary folder, which the platform opens without decoding.
class SoundNames {
 public:
  // LoadFrom gives up at the first file that fails, perhaps with some slots already set. The
  // second attempt starts again at slot 0 and overwrites all paths and handles, so the two sources
  // are not mixed.
  bool Load(int32_t* handles) {
    if (LoadFrom("", handles)) return true;
    const fs::path& folder = temp_.Get();
    if (folder.empty()) return false;
    for (const char* file : kStageSoundFiles) {
      // The unnamed stream creates an empty file and closes it at the end of the statement, before
      // LoadFrom opens it.
      std::ofstream(folder / fs::path(file).filename());
    }
    return LoadFrom(folder.string() + "/", handles);
  }

  // The name of a sound started by a log line, or "" when the line is not a sound start.
  std::string NameOf(const std::string& line) const {
    static const std::string kPrefix = "StartSound ";
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) return "";
    std::string path = line.substr(kPrefix.size());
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

  TempFolder temp_;
  std::string paths_[SE_COUNT];
};

// Builds the line for one event from the state after that frame. Items are [kind, step] pairs in
// slot order with inactive slots left out, so a position in the list is not a slot number.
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

// Exits with 2 for bad arguments, with 1 when a file, the platform, the setup or the final flush
// fails or a replay does not match, and with 0 otherwise.
int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, &opt)) {
    Usage();
    return 2;
  }
  std::vector<int32_t> script;
  if (!opt.inputPath.empty() && !ReadInput(opt.inputPath, &script)) return 1;
  const bool replaying = !opt.replayPath.empty();
  std::vector<uint8_t> replayBytes;
  Replay replay;
  if (replaying) {
    std::string error;
    if (!LoadReplayFile(opt.replayPath.c_str(), replayBytes, replay, error)) {
      std::fprintf(stderr, "stage-sim: %s: %s\n", opt.replayPath.c_str(), error.c_str());
      return 1;
    }
    opt.mode = replay.start.mode;
  }

  ScriptedConfig config;
  config.seed = opt.seed;
  config.logDrawCalls = opt.drawCalls;
  EnableScriptedMode(config);
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "stage-sim: the platform did not start\n");
    return 1;
  }
  SeedRandom(opt.seed);
  g_mode = opt.mode;

  auto stage = std::make_unique<StageFire>();
  StageState& s = stage->state;
  // A negative handle means no image; without --draw-calls the handles stay that way.
  for (int32_t& image : s.images) image = -1;
  TempFolder temp;
  if (opt.drawCalls && !LoadDrawnImages(s.images, temp)) {
    std::fprintf(stderr, "stage-sim: cannot set up the images\n");
    PlatformEnd();
    return 1;
  }
  SoundNames names;
  if (!names.Load(s.sounds)) {
    std::fprintf(stderr, "stage-sim: cannot set up the sound names\n");
    PlatformEnd();
    return 1;
  }
  // Drops what the setup logged and drew, so the first frame reports only its own sounds and
  // drawing.
  ClearScriptLog();
  ClearScriptDrawCalls();

  long long frame = 0, steps = 0, missesStarted = 0;
  std::vector<std::string> sounds;
  // After each frame: the sounds it started, its line when it ended a step or committed a
  // miss, and its drawing.
  auto afterFrame = [&](const GameTick& tick) {
    // Stays null on a frame that neither ends a step nor commits a miss, and then no event line is
    // printed. If a frame does both, it is reported as a step.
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
    // The log is emptied each frame, but sounds is kept until an event is printed. A sound started
    // in frame 3 thus appears in the line of frame 9 if that is the next event.
    ClearScriptLog();
    if (event != nullptr) {
      std::fputs(Json(event, frame, steps, s, sounds).c_str(), stdout);
      sounds.clear();
    }
    if (opt.drawCalls) std::fputs(DrawCallsJson(frame).c_str(), stdout);
    // Raised after printing, so the first frame is 0 and, after the last one, frame holds the
    // number played.
    ++frame;
  };

  if (replaying) {
    // The player runs the frames itself and calls afterFrame, so both kinds of run share the same
    // counting and output.
    RunReplayHeadless(replay, *stage, opt.drawCalls, afterFrame);
  } else {
    ResetStage(s);
    ClearScriptLog();
    while (frame < opt.frames && !s.gameOverDone) {
      // Must come before g_buttons is overwritten, or the last frame's buttons would be lost; the
      // bot is given them too.
      g_prevButtons = g_buttons;
      if (opt.bot) {
        g_buttons = BotButtons(s, g_prevButtons);
      } else {
        // Once the script runs out, nothing is held: with three lines, frames 0 to 2 use them and
        // frame 3 onwards gets 0.
        g_buttons = frame < static_cast<long long>(script.size()) ? script[frame] : 0;
      }
      // The rules run first, so the drawing shows the state after this frame, and afterFrame comes
      // last to collect what both recorded.
      const GameTick tick = TickGame(s);
      if (opt.drawCalls) DrawStageFrame(*stage);
      afterFrame(tick);
    }
  }
  std::string summary = std::string("{\"event\":\"summary\",\"mode\":\"") +
                        (opt.mode == MODE_EXTRA ? "extra" : "normal") + "\"";
  if (!replaying) summary += ",\"seed\":" + std::to_string(opt.seed);
  summary += ",\"frames\":" + std::to_string(frame) + ",\"steps\":" + std::to_string(steps) +
             ",\"score\":" + std::to_string(s.score) +
             ",\"missCount\":" + std::to_string(s.missCount) +
             ",\"missesStarted\":" + std::to_string(missesStarted) +
             ",\"gameOver\":" + std::to_string(s.gameOver) +
             ",\"gameOverDone\":" + std::to_string(s.gameOverDone) +
             ",\"best\":" + std::to_string(g_hiscore[opt.mode]);
  bool matches = true;
  if (replaying) {
    // Both must agree, since a game that drifted could still end on the same score after a
    // different number of frames.
    matches = s.score == replay.score && frame == static_cast<long long>(replay.frames);
    summary += ",\"recordedScore\":" + std::to_string(replay.score) +
               ",\"recordedFrames\":" + std::to_string(replay.frames) +
               ",\"matches\":" + (matches ? "true" : "false");
  }
  std::fputs((summary + "}\n").c_str(), stdout);
  PlatformEnd();
  DisableScriptedMode();
  // Output is buffered, so a failed write, for example on a full disk, may show only here.
  if (std::fflush(stdout) != 0) return 1;
  // Checked after the summary is out, so a mismatch still leaves both sets of figures on stdout.
  if (!matches) {
    std::fprintf(stderr,
                 "stage-sim: %s: does not play as recorded: score %d (recorded %d), %lld frames "
                 "(recorded %u)\n",
                 opt.replayPath.c_str(), s.score, replay.score, frame, replay.frames);
    return 1;
  }
  return 0;
}
