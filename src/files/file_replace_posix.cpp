// Saving on POSIX systems: a flushed temporary file renamed over the target, or a flushed write
// over the file itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_replace.h"

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates a temporary file next to target that no other file has the name of: its descriptor
// and name, or -1.
int CreateTemporary(const fs::path& target, fs::path& temporary) {
  static unsigned counter = 0;
  const std::string stem = "." + target.filename().string() + ".tmp-" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = FolderOf(target) / (stem + "-" + std::to_string(counter++));
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes a finished rename survive a crash of the whole system (best effort).
void FlushFolder(const fs::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool SystemCanWrite(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return access(path.c_str(), W_OK) == 0;
}

bool SystemReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes,
                       FileStepCheck check) {
  fs::path temporary;
  int fd = CreateTemporary(target, temporary);
  if (fd < 0) return false;

  bool ok = WriteAll(fd, bytes);
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  if (ok && stat(target.c_str(), &old) == 0) ok = fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && check != nullptr) ok = check(temporary);
  if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolder(FolderOf(target));
  return true;
}

bool SystemWriteInPlace(const fs::path& target, const std::vector<uint8_t>& bytes, bool truncate,
                        FileStepCheck check) {
  // No O_CREAT: only a file that is already there is written this way.
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) ok = WriteAll(fd, bytes);
  if (ok && truncate) ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (ok && check != nullptr) ok = check(target);
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  return ok;
}
