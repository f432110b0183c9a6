// Inside the platform: what the other platform files need from scripted mode.
#pragma once
#include "platform/scripted.h"

// The configuration given to EnableScriptedMode.
const ScriptedConfig& ScriptConfig();
// The input of the current frame (the script is asked once per frame).
const ScriptInput& ScriptCurrentInput();
// Ends a frame after FlipScreen: calls onFlip, counts the frame, advances the virtual clock.
void ScriptEndFrame();
// Virtual milliseconds since EnableScriptedMode.
int ScriptNowMillis();
// Moves the virtual clock forward by ms (WaitMillis).
void ScriptAdvanceMillis(int ms);
// While muted, ScriptLogLine drops lines (calls the platform makes on its own behalf).
void ScriptMuteLog(bool muted);
// Makes GetScreenMode report this mode from now on.
void ScriptSetScreenMode(int width, int height, int bits);
