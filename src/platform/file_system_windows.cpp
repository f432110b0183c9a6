// The file-system calls on Windows: UTF-8 paths become wide paths at the system calls, and
// every file is opened in binary mode.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_system.h"

namespace {

std::wstring Widen(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), size);
  wide.resize(static_cast<size_t>(size - 1));
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size - 1));
  return text;
}

// The C runtime allows 512 open streams by default; the platform keeps up to 512 archives and
// its open files as streams, besides the standard ones. Raised once, before the first open.
void RaiseStreamLimit() {
  static const bool raised = _setmaxstdio(2048) == 2048;
  (void)raised;
}

}  // namespace

std::string CurrentDirectory() {
  RaiseStreamLimit();  // the archive search asks for the folder before it opens archives
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, dir.data());
  if (length == 0 || length >= size) return std::string();
  dir.resize(length);
  return Narrow(dir);
}

const char* SystemLineBreak() {
  return "\r\n";
}
