// The file-system calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_system.h"

// Any getcwd failure, not only a short buffer, leads to another try with twice the room (256, 512,
// ...); after a failure at 2 MiB the result is empty.
std::string CurrentDirectory() {
  std::string dir(256, '\0');
  while (!getcwd(dir.data(), dir.size())) {
    if (dir.size() > (1u << 20)) return std::string();
    dir.resize(dir.size() * 2);
  }
  // getcwd ends the path with a null byte, so the unused tail of the buffer is cut off here.
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

OpenOutcome OpenRegularFile(const char* path, uint64_t maxSize, ReadHandle& out) {
  if (path == nullptr || *path == '\0') return OpenOutcome::kMissing;
  // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or a carrier.
  int fd;
  do {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return OpenOutcome::kMissing;
      case ELOOP:
      case EISDIR:
      case ENXIO:  // a socket or a FIFO without a writer on some systems
        return OpenOutcome::kNotRegular;
      default:
        return OpenOutcome::kFailed;
    }
  }
  // Checked on the handle, so a file swapped after the open changes nothing.
  struct stat info {};
  OpenOutcome outcome = OpenOutcome::kOpened;
  if (fstat(fd, &info) != 0) {
    outcome = OpenOutcome::kFailed;
  } else if (!S_ISREG(info.st_mode)) {
    outcome = OpenOutcome::kNotRegular;
  } else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxSize) {
    outcome = OpenOutcome::kTooLarge;
  }
  // A refused file is closed here and out stays untouched, so the caller has nothing to close.
  if (outcome != OpenOutcome::kOpened) {
    close(fd);
    return outcome;
  }
  out.value = fd;
  out.size = static_cast<uint64_t>(info.st_size);
  return OpenOutcome::kOpened;
}

int64_t ReadFileAt(const ReadHandle& file, uint64_t offset, void* buffer, uint64_t n) {
  if (file.value < 0 || buffer == nullptr) return -1;
  if (offset >= file.size || n == 0) return 0;
  // offset is below size here, so the subtraction cannot wrap: size 100, offset 90 and n 50 read
  // 10 bytes.
  if (n > file.size - offset) n = file.size - offset;
  // A request over 1 GiB comes back short, so callers must loop until they have it all.
  if (n > (uint64_t{1} << 30)) n = uint64_t{1} << 30;
  ssize_t got;
  do {
    got = pread(static_cast<int>(file.value), buffer, static_cast<size_t>(n),
                static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -1 : static_cast<int64_t>(got);
}

void CloseReadHandle(ReadHandle& file) {
  if (file.value >= 0) close(static_cast<int>(file.value));
  file = ReadHandle{};
}

std::FILE* CreateNewFile(const char* path) {
  // O_EXCL makes the check for an existing file and the creation one step.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  // A failed fdopen leaves the descriptor open.
  if (!file) close(fd);
  return file;
}

const char* SystemLineBreak() {
  return "\n";
}

void UseBinaryStandardOutput() {}
