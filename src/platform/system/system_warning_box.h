// Inside the platform: the system's own warning box. Each system has its own unit
// (system_warning_box_posix.cpp, _web.cpp for the browser, _windows.cpp), chosen by CMake.
#pragma once
#include <string>

// Shows text (UTF-8) in a modal warning box with one OK button and waits for it; false if no
// box could be shown, or the box was ended by a stop request.
bool ShowSystemWarningBox(const std::string& text);
