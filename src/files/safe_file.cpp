// Saving: whole-file replacement through a flushed temporary file and a rename, or a flushed
// write over the file itself where its folder takes no new file. The system calls live in one
// unit per system (files/file_replace.h).
#include "files/safe_file.h"

#include <string>
#include <system_error>

#include "files/file_replace.h"
#include "files/saved_files.h"

namespace fs = std::filesystem;

namespace {

ReplaceFileHook g_replaceHook = nullptr;

// The file that a replacement really changes: the target of a symbolic link, else path.
fs::path ResolvedTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

// The path as UTF-8 bytes, the form the platform's saved-file calls take on every system.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

bool CanReplaceFile(const fs::path& path) {
  const fs::path target = ResolvedTarget(path);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec)) && !SystemCanWrite(target)) return false;
  return SystemCanWrite(FolderOf(target));
}

bool ReplaceFileSafely(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const fs::path target = ResolvedTarget(path);
  if (!SystemReplaceFile(target, bytes, g_replaceHook)) return false;
  KeepSavedFile(Utf8(target).c_str());
  return true;
}

bool CanWriteFileInPlace(const fs::path& path) {
  const fs::path target = ResolvedTarget(path);
  std::error_code ec;
  return fs::is_regular_file(fs::status(target, ec)) && SystemCanWrite(target);
}

bool WriteFileInPlace(const fs::path& path, const std::vector<uint8_t>& bytes, bool truncate) {
  const fs::path target = ResolvedTarget(path);
  if (!SystemWriteInPlace(target, bytes, truncate, g_replaceHook)) return false;
  KeepSavedFile(Utf8(target).c_str());
  return true;
}

void SetReplaceFileHook(ReplaceFileHook hook) {
  g_replaceHook = hook;
}
