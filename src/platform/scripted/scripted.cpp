// Scripted headless mode: switching it on and off, and what tests read back from it.
#include "platform/scripted.h"

#include "drawing/backbuffer.h"
#include "drawing/png_encode.h"
#include "platform/random.h"
#include "platform/resources/resource_log.h"
#include "platform/run/run_flags.h"
#include "platform/scripted/scripted_state.h"

namespace {

// Switches one shared state on and off and gives tests access to what a run produced. Enabling
// resets that state, seeds the random generator and routes file calls into the script log;
// disabling resets the state and removes the routing but leaves the generator as it is.
void LogFileCall(const char* line) {
  ScriptLogLine(line);
}

}  // namespace

void EnableScriptedMode(const ScriptedConfig& config) {
  ScriptState& s = TheScriptState();
  // Drops the previous run's log, draw calls, frame count and clock, so that each run starts from
  // frame 0.
  s = ScriptState{};
  s.enabled = true;
  s.config = config;
  ClearWindowClosed();
  SeedRandom(config.seed);
  SetFileCallLogger(&LogFileCall);
}

void DisableScriptedMode() {
  // This empties the log and draw calls too, so read them before disabling.
  TheScriptState() = ScriptState{};
  ClearWindowClosed();
  SetFileCallLogger(nullptr);
}

bool IsScriptedMode() {
  return TheScriptState().enabled;
}

uint32_t ScriptSeed() {
  return TheScriptState().config.seed;
}

const std::vector<std::string>& ScriptLog() {
  return TheScriptState().log;
}

void ClearScriptLog() {
  TheScriptState().log.clear();
}

const std::vector<DrawCall>& ScriptDrawCalls() {
  return TheScriptState().drawCalls;
}

void ClearScriptDrawCalls() {
  TheScriptState().drawCalls.clear();
}

int ScriptFrame() {
  return TheScriptState().frame;
}

const uint32_t* FramebufferPixels() {
  return BackBufferPixels();
}

const uint32_t* PresentedPixels() {
  return PresentedBuffer();
}

bool SavePresentedPng(const char* path) {
  return path && WriteRgbPng(path, PresentedBuffer(), kBackBufferWidth, kBackBufferHeight);
}
