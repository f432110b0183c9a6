// Reading a whole plain file into memory, for the settings, the tools and the tests.
#include "files/whole_file.h"

#include "files/file_system.h"

namespace {

template <typename Container>
ReadResult ReadInto(const char* path, Container& out, uint64_t maxSize) {
  out.clear();
  ReadHandle file;
  switch (OpenRegularFile(path, maxSize, file)) {
    case OpenOutcome::kOpened:
      break;
    case OpenOutcome::kMissing:
      return ReadResult::kMissing;
    case OpenOutcome::kNotRegular:
    case OpenOutcome::kTooLarge:
      return ReadResult::kRefused;
    case OpenOutcome::kFailed:
      return ReadResult::kFailed;
  }
  out.resize(static_cast<size_t>(file.size));
  uint64_t done = 0;
  bool failed = false;
  while (done < file.size) {
    const int64_t got = ReadFileAt(file, done, out.data() + done, file.size - done);
    if (got < 0) failed = true;
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  CloseReadHandle(file);
  // A file cut short since it was opened reads as what it holds now.
  out.resize(static_cast<size_t>(done));
  return failed ? ReadResult::kReadError : ReadResult::kOk;
}

}  // namespace

ReadResult ReadWholeFile(const char* path, std::string& out, uint64_t maxSize) {
  return ReadInto(path, out, maxSize);
}

ReadResult ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxSize) {
  return ReadInto(path, out, maxSize);
}
