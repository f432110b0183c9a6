// Saving on Windows: a flushed temporary file moved over the target with MoveFileExW (which,
// unlike rename, replaces an existing file), or a flushed write over the file itself.
#include <windows.h>

#include <algorithm>
#include <string>

#include "files/file_replace.h"

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Creates a temporary file next to target that no other file has the name of: its handle and
// name, or INVALID_HANDLE_VALUE.
HANDLE CreateTemporary(const fs::path& target, fs::path& temporary) {
  static unsigned counter = 0;
  const std::wstring stem =
      L"." + target.filename().wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = FolderOf(target) / (stem + L"-" + std::to_wstring(counter++));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Windows has no write permission bits on folders: a folder is writable when a file can be
// made in it (tried with one that is removed again at once).
bool FolderTakesNewFile(const fs::path& folder) {
  fs::path probe;
  HANDLE file = CreateTemporary(folder / L"probe", probe);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(probe.c_str());
  return true;
}

}  // namespace

bool SystemCanWrite(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FolderTakesNewFile(path);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool SystemReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes,
                       FileStepCheck check) {
  fs::path temporary;
  HANDLE file = CreateTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;

  bool ok = WriteAll(file, bytes);
  if (ok) ok = FlushFileBuffers(file) != 0;
  if (!CloseHandle(file)) ok = false;
  if (ok && check != nullptr) ok = check(temporary);
  if (ok) {
    ok = MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool SystemWriteInPlace(const fs::path& target, const std::vector<uint8_t>& bytes, bool truncate,
                        FileStepCheck check) {
  // OPEN_EXISTING: only a file that is already there is written this way (a folder does not
  // open without backup semantics).
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(file) == FILE_TYPE_DISK;
  if (ok) ok = WriteAll(file, bytes);
  if (ok && truncate) ok = SetEndOfFile(file) != 0;
  if (ok && check != nullptr) ok = check(target);
  if (ok) ok = FlushFileBuffers(file) != 0;
  if (!CloseHandle(file)) ok = false;
  return ok;
}
