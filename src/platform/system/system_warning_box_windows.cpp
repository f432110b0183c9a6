// The warning box on Windows: the system's MessageBoxW with the warning icon and one OK button.
#include <windows.h>

#include <string>

#include "platform/message_box.h"
#include "platform/run/run_flags.h"
#include "platform/system/system_warning_box.h"

bool ShowSystemWarningBox(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
  // The game's own window (if any) is the active one of this thread: the box is modal to it.
  const bool shown = MessageBoxW(GetActiveWindow(), wide.c_str(), L"", MB_ICONWARNING | MB_OK) != 0;
  // The end of the session closed the box: its words go to standard error as well.
  return shown && !WindowClosed();
}

// The box is shown in the game's own process here.
int RunWarningBoxProcess(int /*argc*/, const char* const* /*argv*/) {
  return -1;
}
