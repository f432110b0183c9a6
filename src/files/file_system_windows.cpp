// The file-system calls on Windows: UTF-8 paths become wide paths at the system calls, files are
// read through their handles (no C runtime stream or descriptor, so no limit on how many stay
// open) and new files are opened in binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "files/file_system.h"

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

HANDLE HandleOf(const ReadHandle& file) {
  return reinterpret_cast<HANDLE>(file.value);
}

// What a failed CreateFileW means for a reader.
OpenOutcome OutcomeOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return OpenOutcome::kMissing;
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
    case ERROR_PIPE_BUSY:
      return OpenOutcome::kNotRegular;
    default:
      return OpenOutcome::kFailed;
  }
}

}  // namespace

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  std::wstring dir(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, dir.data());
  if (length == 0 || length >= size) return std::string();
  dir.resize(length);
  return Narrow(dir);
}

OpenOutcome OpenRegularFile(const char* path, uint64_t maxSize, ReadHandle& out) {
  if (path == nullptr || *path == '\0') return OpenOutcome::kMissing;
  const std::wstring wide = Widen(path);
  if (wide.empty()) return OpenOutcome::kMissing;  // not UTF-8: no file has that name here
  // Folders open too (backup semantics), so that they are told from files that cannot be
  // opened; the checks below are made on the open handle.
  HANDLE file = CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OutcomeOfError(GetLastError());
  OpenOutcome outcome = OpenOutcome::kOpened;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    outcome = OpenOutcome::kNotRegular;  // a pipe, the console, a device
  } else if (!GetFileInformationByHandle(file, &info)) {
    outcome = OpenOutcome::kFailed;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    outcome = OpenOutcome::kNotRegular;
  } else if (!GetFileSizeEx(file, &size)) {
    outcome = OpenOutcome::kFailed;
  } else if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > maxSize) {
    outcome = OpenOutcome::kTooLarge;
  }
  if (outcome != OpenOutcome::kOpened) {
    CloseHandle(file);
    return outcome;
  }
  out.value = reinterpret_cast<intptr_t>(file);
  out.size = static_cast<uint64_t>(size.QuadPart);
  return OpenOutcome::kOpened;
}

int64_t ReadFileAt(const ReadHandle& file, uint64_t offset, void* buffer, uint64_t n) {
  if (file.value == -1 || buffer == nullptr) return -1;
  if (offset >= file.size || n == 0) return 0;
  n = std::min<uint64_t>({n, file.size - offset, uint64_t{1} << 30});
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(n), &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<int64_t>(got);
}

void CloseReadHandle(ReadHandle& file) {
  if (file.value != -1) CloseHandle(HandleOf(file));
  file = ReadHandle{};
}

std::FILE* CreateNewFile(const char* path) {
  if (path == nullptr) return nullptr;
  const std::wstring wide = Widen(path);
  if (wide.empty()) return nullptr;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);  // closes the handle too
  return stream;
}

const char* SystemLineBreak() {
  return "\r\n";
}

void UseBinaryStandardOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}
