// Scripted headless mode: configuration, frame counter, virtual clock, call log and the
// recorded drawing calls.
#include "platform/scripted.h"

#include <cstdint>
#include <utility>

#include "platform/backbuffer.h"
#include "platform/file_log.h"
#include "platform/frame_buffers.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/scripted_state.h"

namespace {

// Holds the whole state of the headless platform in one object, reached through State(), so that
// enabling or disabling replaces everything at once. Input is fetched once per frame from the
// configured callback, and ScriptEndFrame moves the frame counter on, which also drives the
// virtual clock. Log lines and drawing calls pile up until they are cleared or the mode is
// switched.
struct ScriptState {
  bool enabled = false;
  ScriptedConfig config;
  int frame = 0;
  int64_t extraMillis = 0;  // WaitMillis time on top of the frames' time
  // Starts at -1 because frames count from 0, so the first read is sure to ask the callback.
  int inputFrame = -1;      // frame whose input is cached in `input`
  ScriptInput input;
  bool logMuted = false;
  std::vector<std::string> log;
  std::vector<DrawCall> drawCalls;
};

ScriptState& State() {
  static ScriptState state;
  return state;
}

void LogFileCall(const char* line) {
  ScriptLogLine(line);
}

}  // namespace

void EnableScriptedMode(const ScriptedConfig& config) {
  ScriptState& s = State();
  s = ScriptState{};
  s.enabled = true;
  s.config = config;
  ClearWindowClosed();
  SeedRandom(config.seed);
  SetFileCallLogger(&LogFileCall);
}

// The log and the recorded drawing calls go too, so read them before this.
void DisableScriptedMode() {
  State() = ScriptState{};
  ClearWindowClosed();
  SetFileCallLogger(nullptr);
}

bool IsScriptedMode() {
  return State().enabled;
}

const std::vector<std::string>& ScriptLog() {
  return State().log;
}

void ClearScriptLog() {
  State().log.clear();
}

const std::vector<DrawCall>& ScriptDrawCalls() {
  return State().drawCalls;
}

void ClearScriptDrawCalls() {
  State().drawCalls.clear();
}

int ScriptFrame() {
  return State().frame;
}

const uint32_t* FramebufferPixels() {
  return BackBufferPixels();
}

const uint32_t* PresentedPixels() {
  return PresentedBuffer();
}

bool ScriptRecordsDrawCalls() {
  return State().enabled && State().config.logDrawCalls;
}

void ScriptRecordDrawCall(DrawCall call) {
  if (ScriptRecordsDrawCalls()) State().drawCalls.push_back(std::move(call));
}

void ScriptLogLine(const std::string& line) {
  ScriptState& s = State();
  if (s.enabled && !s.logMuted) s.log.push_back(line);
}

const ScriptedConfig& ScriptConfig() {
  return State().config;
}

const ScriptInput& ScriptCurrentInput() {
  ScriptState& s = State();
  if (s.inputFrame != s.frame) {
    // Marked before the callback runs, so a nested call from inside it returns the previous input
    // instead of recursing. A close request takes effect when the input is first read, not when
    // the frame begins.
    s.inputFrame = s.frame;
    s.input = s.config.input ? s.config.input(s.frame) : ScriptInput{};
    if (s.input.closeWindow) MarkWindowClosed();
  }
  return s.input;
}

void ScriptEndFrame() {
  ScriptState& s = State();
  // onFlip gets the number of the frame just shown, while ScriptFrame() already gives the next
  // one. Returning false closes the window; having no callback lets the run go on.
  int shown = s.frame;
  ++s.frame;
  if (s.config.onFlip && !s.config.onFlip(shown)) MarkWindowClosed();
}

// Computed from the total frame count, so rounding never adds up: frames 1, 2 and 3 give 16, 33
// and 50, and frame 60 gives exactly 1000.
int ScriptNowMillis() {
  const ScriptState& s = State();
  // Frames advance the clock by exactly 1000/60 ms each: 16, 17, 17, 16, 17, 17, ...
  return static_cast<int>(s.extraMillis + static_cast<int64_t>(s.frame) * 1000 / 60);
}

void ScriptAdvanceMillis(int ms) {
  // Zero and negative waits are ignored, so a wait cannot turn the clock back.
  if (ms > 0) State().extraMillis += ms;
}

// A plain switch, not a count: one unmute ends any number of mutes.
void ScriptMuteLog(bool muted) {
  State().logMuted = muted;
}

void ScriptSetScreenMode(int width, int height, int bits) {
  ScriptedConfig& config = State().config;
  config.screenWidth = width;
  config.screenHeight = height;
  config.screenBits = bits;
}
