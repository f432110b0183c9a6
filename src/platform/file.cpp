// File operations over plain files; the archive reader slots in behind the same calls.
#include "platform/file.h"

#include "platform/file_log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Keeps open streams in a fixed table whose indexes are the handles callers hold; a slot is free
// exactly when its fp is null. FileOpen takes the lowest free slot, the calls that are given a
// handle check it through Get, and FileClose empties the slot, so the number of a closed handle
// can be given out again for another file.
struct OpenFile {
  FILE* fp = nullptr;
  bool eof = false;
};

OpenFile g_files[kMaxOpenFiles];
int g_useArchives = 0;
std::string g_extension;
void (*g_logger)(const char*) = nullptr;

void LogCall(const std::string& line) {
  if (g_logger) g_logger(line.c_str());
}

OpenFile* Get(int file) {
  if (file < 0 || file >= kMaxOpenFiles || !g_files[file].fp) return nullptr;
  return &g_files[file];
}

}  // namespace

int FileOpen(const char* path) {
  if (!path) return -1;
  int slot = -1;
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (!g_files[i].fp) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return -1;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return -1;
  g_files[slot] = OpenFile{fp, false};
  return slot;
}

int64_t FileRead(int file, void* buffer, int64_t n) {
  OpenFile* f = Get(file);
  if (!f || n <= 0) return 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f->fp);
  // A short read is not yet the end: with 10 bytes left, a read of 16 returns 10 and leaves eof
  // false; the next returns 0 and sets it.
  f->eof = got == 0;
  return static_cast<int64_t>(got);
}

int FileSeek(int file, int64_t offset, int origin) {
  OpenFile* f = Get(file);
  if (!f || origin < 0 || origin > 2) return -1;
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  f->eof = false;
  return std::fseek(f->fp, static_cast<long>(offset), kOrigins[origin]) == 0 ? 0 : -1;
}

int64_t FileTell(int file) {
  OpenFile* f = Get(file);
  return f ? static_cast<int64_t>(std::ftell(f->fp)) : -1;
}

int FileEof(int file) {
  OpenFile* f = Get(file);
  return f && f->eof ? 1 : 0;
}

int FileClose(int file) {
  OpenFile* f = Get(file);
  if (!f) return -1;
  std::fclose(f->fp);
  *f = OpenFile{};
  return 0;
}

bool FileReadAll(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  int f = FileOpen(path);
  if (f < 0) return false;
  uint8_t chunk[65536];
  for (;;) {
    int64_t got = FileRead(f, chunk, sizeof chunk);
    if (got <= 0) break;
    // Only the bytes read are appended, as the last chunk is usually short: 70000 bytes arrive as
    // 65536 and then 4464.
    out.insert(out.end(), chunk, chunk + got);
  }
  FileClose(f);
  return true;
}

void SetFileCallLogger(void (*logger)(const char*)) { g_logger = logger; }

int UseArchives(int enable) {
  LogCall("UseArchives " + std::to_string(enable));
  g_useArchives = enable ? 1 : 0;
  return 0;
}

int SetArchiveExtension(const char* ext) {
  // A null ext is logged as empty text, because building a std::string from a null pointer is
  // undefined.
  LogCall(std::string("SetArchiveExtension ") + (ext ? ext : ""));
  if (!ext || !*ext || std::strlen(ext) >= 64) {
    g_extension.clear();
  } else {
    g_extension = ext;
  }
  return 0;
}

void CloseAllFiles() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (g_files[i].fp) FileClose(i);
  }
}
