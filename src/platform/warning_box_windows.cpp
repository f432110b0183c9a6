// The warning box on Windows: the system's MessageBoxW with the warning icon and one OK button.
#include <windows.h>

#include <string>

#include "platform/warning_box.h"

bool ShowSystemWarningBox(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
  // The game's own window (if any) is the active one of this thread: the box is modal to it.
  return MessageBoxW(GetActiveWindow(), wide.c_str(), L"", MB_ICONWARNING | MB_OK) != 0;
}
