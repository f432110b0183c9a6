// Inside the platform: the software framebuffer that drawing goes to, and the hooks by which
// the drawing and sound code report to scripted mode. Not for the game's own code.
#pragma once
#include <cstdint>
#include <string>

#include "platform/scripted.h"

// The 640x480 back buffer, 0xAARRGGBB, rows kScreenWidth pixels apart. Always valid.
uint32_t* BackBufferPixels();

// True while scripted mode records drawing calls.
bool ScriptRecordsDrawCalls();
// Appends a drawing call to ScriptDrawCalls().
void ScriptRecordDrawCall(DrawCall call);
// Appends a line to ScriptLog() (in scripted mode only; otherwise does nothing).
void ScriptLogLine(const std::string& line);
