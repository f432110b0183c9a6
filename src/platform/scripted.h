// Scripted headless mode: a deterministic platform for tests and tools. No window and no
// sound device; input comes per frame from a script, the clock is virtual, the random
// generator has a fixed seed, the framebuffer can be read, and calls are logged.
//
// A frame is what happens between two FlipScreen calls: frame 0 runs until the first
// FlipScreen, frame 1 until the second, and so on.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the player does during one frame.
struct ScriptInput {
  std::array<uint8_t, 256> keys{};  // scan codes held (1) in this frame
  std::array<int, 4> pads{};        // ReadPad(1..4) in this frame
  bool closeWindow = false;         // PumpMessages reports the window closed from this frame on
};

// Turns the frame number into that frame's input.
using InputScript = std::function<ScriptInput(int frame)>;

struct ScriptedConfig {
  uint32_t seed = 1;      // RandomInt draws as std::mt19937(seed), and every stage starts so
  InputScript input;      // empty: nothing is ever held
  int initResult = 0;     // what PlatformInit returns (-1 simulates a failure)
  int screenWidth = 640;  // what GetScreenMode reports after PlatformInit
  int screenHeight = 480;
  int screenBits = 32;
  // Results of SetScreenMode after PlatformInit, by colour depth; a request that returns 0
  // makes GetScreenMode report 640x480 at that depth from then on.
  int setMode16Result = 0;
  int setMode32Result = 0;
  // Called at the end of every FlipScreen with the number of the frame just shown; may stop
  // a test early by returning false (PumpMessages then reports the window closed).
  std::function<bool(int frame)> onFlip;
  bool logDrawCalls = false;  // record every drawing call in ScriptDrawCalls()
};

// Switches the platform to scripted mode; call before PlatformInit. Clears logs and counters.
void EnableScriptedMode(const ScriptedConfig& config);
// Back to the real SDL platform (call after PlatformEnd).
void DisableScriptedMode();
bool IsScriptedMode();
// The seed of the scripted mode's generator (ScriptedConfig::seed), which every stage starts
// from in scripted mode.
uint32_t ScriptSeed();

// Every platform call that the game makes for its configuration, sounds, music, title and
// messages, in order, one line each, for example:
//   "SetLogOutput 0", "SetWindowTitle Now loading...", "ChangeWindowMode 1",
//   "SetScreenMode 640 480 32 60", "UseArchives 1", "SetWindowIcon 102", "PlatformInit",
//   "GetScreenMode", "SetDrawTarget -2", "SetArchiveExtension rsf", "PlatformEnd",
//   "FreeAllImages 0", "LoadImage res/img/star.png", "LoadSound res/se/bound.wav 3",
//   "SetSoundVolume 255 res/se/bound.wav", "StartSound res/se/bound.wav",
//   "StartMusic res/bgm/bgm.mp3 3", "HaltMusic", "MessageBox <text>".
// Sounds are named by the path they were loaded from (an invalid handle: "StartSound -1").
const std::vector<std::string>& ScriptLog();
void ClearScriptLog();

// One recorded drawing call (when ScriptedConfig::logDrawCalls is set).
struct DrawCall {
  std::string op;               // "DrawImage", "DrawImageRegion", "DrawImageRegionRotated",
                                // "FillBox", "ClearScreen", "SetBlendMode", "FlipScreen"
  std::string image;            // path the image was loaded from ("" for none or invalid)
  std::vector<int> ints;        // the call's int arguments in order (image handle left out)
  double scale = 0, angle = 0;  // DrawImageRegionRotated only
};
const std::vector<DrawCall>& ScriptDrawCalls();
void ClearScriptDrawCalls();

// Number of FlipScreen calls so far.
int ScriptFrame();
// The 640x480 framebuffer, 0xAARRGGBB per pixel, as drawn so far (the back buffer).
const uint32_t* FramebufferPixels();
// The last presented frame.
const uint32_t* PresentedPixels();
// Saves the last presented frame as a PNG file; false on failure.
bool SavePresentedPng(const char* path);
