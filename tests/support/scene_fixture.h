// Shared by the scene tests: a temporary game directory with stand-in assets, and helpers
// that read the recorded drawing calls frame by frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "platform/scripted.h"
#include "support/test_env.h"

namespace scene_test {

// A valid 2x2 RGBA PNG.
inline constexpr uint8_t kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xdf, 0xe0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x63, 0x4a, 0x0a, 0xf9, 0xb0, 0xa4,
    0x4e, 0x31, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Every image the title and the stage load, in both modes.
inline const char* const kGameImages[] = {
    "res/img/title_bg.png",      "res/img/title_bg2.png",
    "res/img/howto.png",         "res/img/title_hiscore.png",
    "res/img/title_first.png",   "res/img/title_down.png",
    "res/img/title_up.png",      "res/img/text/score_number.png",
    "res/img/fire_BG.png",       "res/img/fire_BG2.png",
    "res/img/brisca_normal.png", "res/img/brisca_action.png",
    "res/img/ilvane_normal.png", "res/img/ilvane_action.png",
    "res/img/bound_effect.png",  "res/img/tesh_G.png",
    "res/img/tesh_B.png",        "res/img/tesh_R.png",
    "res/img/star.png",          "res/img/cross.png",
    "res/img/skull.png",         "res/img/budda.png",
    "res/img/box.png",           "res/img/gameover.png",
    "res/img/miss.png",          "res/img/miss_skull.png",
};

// A fresh directory that becomes the current directory for the object's lifetime. With
// standIns, it holds a tiny stand-in picture for every image, so each loads as a handle of its
// own and the recorded calls name the file drawn, and res/se links to the game's own sounds, so
// the log names the sound played.
class GameDir : public WorkFolder {
 public:
  explicit GameDir(bool standIns) : WorkFolder("kessaria-") {
    if (!standIns) return;
    for (const char* image : kGameImages) Write(image, kTinyPng, sizeof kTinyPng);
    std::filesystem::copy(std::filesystem::path(KESSARIA_SOURCE_DIR) / "res" / "se",
                          path() / "res" / "se", std::filesystem::copy_options::recursive);
  }

 private:
  static void Write(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
};

// The recorded drawing calls, cut into frames at each FlipScreen.
inline std::vector<std::vector<DrawCall>> DrawCallsByFrame() {
  std::vector<std::vector<DrawCall>> frames(1);
  for (const DrawCall& call : ScriptDrawCalls()) {
    if (call.op == "FlipScreen") {
      frames.emplace_back();
    } else {
      frames.back().push_back(call);
    }
  }
  frames.pop_back();
  return frames;
}

// Strength of the fade box of each presented frame, -1 for a frame without one.
inline std::vector<int> FadeStrengths() {
  std::vector<int> strengths;
  for (const std::vector<DrawCall>& frame : DrawCallsByFrame()) {
    int strength = -1;
    for (const DrawCall& call : frame) {
      if (call.op == "SetBlendMode" && call.ints.size() == 2 && call.ints[0] == 3) {
        strength = call.ints[1];
      }
    }
    strengths.push_back(strength);
  }
  return strengths;
}

// How many lines of the platform log are exactly `line`.
inline int CountLog(const std::string& line) {
  int n = 0;
  for (const std::string& entry : ScriptLog()) n += entry == line ? 1 : 0;
  return n;
}

// The whole content of a file, or nothing when it cannot be read.
inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::string text;
  if (ReadWholeFile(path.string().c_str(), text, kMaxResourceSize) != ReadResult::kOk) {
    return std::nullopt;
  }
  return text;
}

// Writes text as the whole content of a file, byte for byte.
inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// How many entries of the current folder are not config.ini (temporary files left behind by a
// save would show up here).
inline int OtherFiles() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    n += entry.path().filename() != "config.ini" ? 1 : 0;
  }
  return n;
}

// Switches the platform to scripted mode for one scene visit: after maxFrames presented frames
// the window closes, and onFrame (when set at that time) sees every presented frame.
inline void EnableScriptedVisit(InputScript input, int maxFrames, bool logDrawCalls,
                                const std::function<void(int frame)>& onFrame) {
  ScriptedConfig config;
  config.input = std::move(input);
  config.logDrawCalls = logDrawCalls;
  config.onFlip = [&onFrame, maxFrames](int frame) {
    if (onFrame) onFrame(frame);
    return frame + 1 < maxFrames;
  };
  EnableScriptedMode(config);
}

}  // namespace scene_test
