// What a file is (kind, size, inode, time of change, link target, and the content of small
// regular files), to tell that the game left an odd file alone. POSIX only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct FileSnapshot {
  mode_t mode = 0;
  off_t size = 0;
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  std::string target;
  uint64_t hash = 0;
  bool operator==(const FileSnapshot&) const = default;
};

// Regular files up to this size are compared by content too; larger ones (sparse in the tests)
// by inode, size and time of change.
inline constexpr off_t kSnapshotHashedSize = 2 << 20;

// Takes the snapshot without following a link; a missing file gives an empty snapshot.
inline FileSnapshot TakeSnapshot(const std::filesystem::path& path) {
  FileSnapshot s;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return s;
  s.mode = info.st_mode;
  s.size = info.st_size;
  s.inode = info.st_ino;
  s.mtimeNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  if (S_ISLNK(info.st_mode)) {
    std::error_code ec;
    s.target = std::filesystem::read_symlink(path, ec).string();
  } else if (S_ISREG(info.st_mode) && info.st_size <= kSnapshotHashedSize) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    s.hash = 1469598103934665603ull;  // FNV-1a
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      for (std::streamsize i = 0; i < in.gcount(); ++i) {
        s.hash = (s.hash ^ static_cast<uint8_t>(chunk[static_cast<size_t>(i)])) * 1099511628211ull;
      }
    }
  }
  return s;
}
