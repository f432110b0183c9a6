// The file-system calls on POSIX systems.
#include <unistd.h>

#include <cstring>

#include "platform/file_system.h"

// Retries getcwd after any failure with a doubled buffer, starting at 256 bytes, and returns an
// empty string once one over 1 MiB has failed.
std::string CurrentDirectory() {
  std::string dir(256, '\0');
  while (!getcwd(dir.data(), dir.size())) {
    if (dir.size() > (1u << 20)) return std::string();
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

std::FILE* OpenFileForReading(const char* path) {
  return std::fopen(path, "rb");
}

const char* SystemLineBreak() {
  return "\n";
}
