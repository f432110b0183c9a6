// Inside the platform: the state of scripted mode, and the hooks by which the platform's
// chokepoints (start, input, clock, present, sound, message box) consult and log to it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/scripted.h"

struct ScriptState {
  bool enabled = false;
  ScriptedConfig config;
  int frame = 0;
  int64_t extraMillis = 0;  // WaitMillis time on top of the frames' time
  int inputFrame = -1;      // frame whose input is cached in `input`
  ScriptInput input;
  bool logMuted = false;
  std::vector<std::string> log;
  std::vector<DrawCall> drawCalls;
};

// The one scripted state (not enabled outside scripted mode).
ScriptState& TheScriptState();
// The configuration given to EnableScriptedMode.
const ScriptedConfig& ScriptConfig();
// The input of the current frame (the script is asked once per frame).
const ScriptInput& ScriptCurrentInput();
// Ends a frame after FlipScreen: calls onFlip, counts the frame.
void ScriptEndFrame();
// Virtual milliseconds since EnableScriptedMode.
int ScriptNowMillis();
// Moves the virtual clock forward by ms (WaitMillis).
void ScriptAdvanceMillis(int ms);
// True while calls are logged (scripted mode, log not muted); build a log line only then.
bool ScriptLogging();
// Appends a line to ScriptLog() while ScriptLogging().
void ScriptLogLine(const std::string& line);
// While muted, nothing is logged (calls the platform makes on its own behalf).
void ScriptMuteLog(bool muted);
// Makes GetScreenMode report this mode from now on.
void ScriptSetScreenMode(int width, int height, int bits);
// True while scripted mode records drawing calls; build a record only then.
bool ScriptRecordsDrawCalls();
// Appends a drawing call to ScriptDrawCalls(): its op, image path and int arguments.
void ScriptRecordDrawCall(const char* op, const std::string& image, std::initializer_list<int> ints,
                          double scale = 0, double angle = 0);
