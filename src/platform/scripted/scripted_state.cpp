// Scripted mode's state and the hooks that the platform's chokepoints call.
#include "platform/scripted/scripted_state.h"

#include "platform/run/run_flags.h"

// Keeps one process-wide state, built on first use, whose frame counter drives both input and
// time. Input is fetched at most once per frame; ScriptEndFrame moves the counter on, which makes
// the cached input stale and advances the clock.
ScriptState& TheScriptState() {
  static ScriptState state;
  return state;
}

const ScriptedConfig& ScriptConfig() {
  return TheScriptState().config;
}

const ScriptInput& ScriptCurrentInput() {
  ScriptState& s = TheScriptState();
  // inputFrame starts at -1, so frame 0 also asks the script.
  if (s.inputFrame != s.frame) {
    s.inputFrame = s.frame;
    s.input = s.config.input ? s.config.input(s.frame) : ScriptInput{};
    if (s.input.closeWindow) MarkWindowClosed();
  }
  return s.input;
}

void ScriptEndFrame() {
  ScriptState& s = TheScriptState();
  int shown = s.frame;
  ++s.frame;
  // The count has already moved on: during onFlip(0), ScriptFrame() returns 1. A false result
  // marks the window closed.
  if (s.config.onFlip && !s.config.onFlip(shown)) MarkWindowClosed();
}

// Dividing the running total keeps rounding from piling up: frame 4 with 50 extra ms gives 50 +
// 4000 / 60 = 116.
int ScriptNowMillis() {
  const ScriptState& s = TheScriptState();
  // Frames advance the clock by exactly 1000/60 ms each: 16, 17, 17, 16, 17, 17, ...
  return static_cast<int>(s.extraMillis + static_cast<int64_t>(s.frame) * 1000 / 60);
}

void ScriptAdvanceMillis(int ms) {
  // Zero and negative waits are ignored, so a wait cannot turn the clock back.
  if (ms > 0) TheScriptState().extraMillis += ms;
}

bool ScriptLogging() {
  const ScriptState& s = TheScriptState();
  return s.enabled && !s.logMuted;
}

void ScriptLogLine(const std::string& line) {
  if (ScriptLogging()) TheScriptState().log.push_back(line);
}

void ScriptMuteLog(bool muted) {
  TheScriptState().logMuted = muted;
}

void ScriptSetScreenMode(int width, int height, int bits) {
  ScriptedConfig& config = TheScriptState().config;
  config.screenWidth = width;
  config.screenHeight = height;
  config.screenBits = bits;
}

bool ScriptRecordsDrawCalls() {
  const ScriptState& s = TheScriptState();
  return s.enabled && s.config.logDrawCalls;
}

void ScriptRecordDrawCall(const char* op, const std::string& image, std::initializer_list<int> ints,
                          double scale, double angle) {
  if (!ScriptRecordsDrawCalls()) return;
  // The ints are copied because an initializer_list does not own its elements.
  TheScriptState().drawCalls.push_back(DrawCall{op, image, std::vector<int>(ints), scale, angle});
}
