// Fuzzes opening an archive and reading every member, through the archive calls and through
// the file operations. The input is the archive's descrambled bytes; it is scrambled with the
// default key before it is written, so mutations act on the structure.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/archive_key.h"
#include "archive/archive_table.h"
#include "platform/resource_file.h"

namespace {

const std::string& WorkDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kessaria_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archivePath = WorkDir() + "/res.rsf";
  std::vector<uint8_t> bytes(data, data + size);
  ScrambleBytes(DefaultArchiveKey(), 0, bytes.data(), bytes.size());
  FILE* fp = std::fopen(archivePath.c_str(), "wb");
  if (!fp) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);

  ArchiveFile archive;
  if (!OpenArchiveFile(archivePath.c_str(), archive)) return 0;
  const ArchiveTable table = TableOf(archive);
  std::vector<std::string> paths;
  WalkArchive(table, [&](const std::string& path, const ArchiveEntry& entry) {
    if (paths.size() < 64) paths.push_back(path);
    ArchiveMember member;
    if (!OpenArchiveMember(archive, entry, member)) return;
    uint8_t buffer[4096];
    for (uint64_t pos = 0; pos < member.size; pos += sizeof buffer) {
      size_t n = member.size - pos < sizeof buffer ? member.size - pos : sizeof buffer;
      if (!ReadArchiveMember(archive, member, pos, buffer, n)) break;
    }
  });

  // The same members through the file operations (a fresh table each time).
  CloseAllFiles();
  UseArchives(1);
  uint8_t buffer[4096];
  for (const std::string& path : paths) {
    int f = FileOpen((WorkDir() + "/res/" + path).c_str());
    if (f < 0) continue;
    while (FileRead(f, buffer, sizeof buffer) > 0) {
    }
    FileSeek(f, -3, 2);
    FileRead(f, buffer, 7);
    FileSeek(f, 1, 0);
    FileRead(f, buffer, 2);
    FileClose(f);
  }
  CloseAllFiles();
  return 0;
}
