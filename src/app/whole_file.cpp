// Reading a whole plain file into memory, for the settings, the tools and the tests.
#include "app/whole_file.h"

#include <cerrno>
#include <cstdio>

namespace {

template <typename Container>
ReadResult ReadInto(const char* path, Container& out) {
  out.clear();
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    out.insert(out.end(), buffer, buffer + n);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? ReadResult::kFailed : ReadResult::kOk;
}

}  // namespace

ReadResult ReadWholeFile(const char* path, std::string& out) {
  return ReadInto(path, out);
}

ReadResult ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  return ReadInto(path, out);
}
