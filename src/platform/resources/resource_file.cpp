// File operations: plain files, or members of resource archives that stand in for folders.
//
// With archives on, a path is made absolute against the current directory and each leading
// folder, shortest first, is tried as an archive named folder + "." + extension (for
// "/home/u/game/res/img/a.png": "/home.rsf", "/home/u.rsf", ..., "/home/u/game/res/img.rsf").
// Candidate names keep the path's own letter case because Linux file names are
// case-sensitive; the remembered folder is compared and members are looked up ignoring ASCII
// case. Without an archive the plain file is opened with the caller's own path.
#include "platform/resource_file.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/archive_file.h"
#include "archive/archive_path.h"
#include "files/file_system.h"
#include "platform/resources/later_files.h"
#include "platform/resources/resource_log.h"

namespace {

constexpr int kMaxOpenArchives = 512;
constexpr const char* kDefaultExtension = "rsf";

struct OpenArchive {
  bool used = false;
  std::string name;
  int useCount = 0;
  ArchiveFile file;
};

struct OpenFile {
  bool used = false;
  bool plain = false;
  ReadHandle handle;  // a plain file
  int archive = -1;   // or a member of this archive
  ArchiveMember member;
  uint64_t pos = 0;
  bool eof = false;
};

OpenArchive g_archives[kMaxOpenArchives];
OpenFile g_files[kMaxOpenFiles];
int g_useArchives = 0;
std::string g_extension;
// The folder (full path components) whose archive the last search found.
std::vector<std::string> g_rememberedFolder;
OpenFile* Get(int file) {
  if (file < 0 || file >= kMaxOpenFiles || !g_files[file].used) return nullptr;
  return &g_files[file];
}

int FreeFileSlot() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (!g_files[i].used) return i;
  }
  return -1;
}

std::string ArchiveName(const std::vector<std::string>& components, size_t count) {
  return JoinPath(components, count) + "." +
         (g_extension.empty() ? std::string(kDefaultExtension) : g_extension);
}

// Finds or opens the archive of that name; its use count grows by one. -1 if it is no archive
// or the table is full of archives in use.
int AcquireArchive(const std::string& name) {
  for (int i = 0; i < kMaxOpenArchives; ++i) {
    if (g_archives[i].used && g_archives[i].name == name) {
      ++g_archives[i].useCount;
      return i;
    }
  }
  int slot = -1;
  for (int i = 0; i < kMaxOpenArchives && slot < 0; ++i) {
    if (!g_archives[i].used) slot = i;
  }
  if (slot < 0) {
    for (int i = 0; i < kMaxOpenArchives; ++i) {
      if (g_archives[i].useCount == 0) g_archives[i] = OpenArchive{};
    }
    for (int i = 0; i < kMaxOpenArchives && slot < 0; ++i) {
      if (!g_archives[i].used) slot = i;
    }
    if (slot < 0) return -1;
  }
  ArchiveFile file;
  if (!OpenArchiveFile(name.c_str(), file)) return -1;
  g_archives[slot] = OpenArchive{true, name, 1, std::move(file)};
  return slot;
}

// Only a regular file of at most maxSize bytes is opened. A file still on its way (the page's
// files that follow the title) is waited for.
int OpenPlain(int slot, const char* path, uint64_t maxSize) {
  ReadHandle handle;
  OpenOutcome outcome = OpenRegularFile(path, maxSize, handle);
  if (outcome == OpenOutcome::kMissing && WaitForLaterFile(path)) {
    outcome = OpenRegularFile(path, maxSize, handle);
  }
  if (outcome != OpenOutcome::kOpened) return -1;
  g_files[slot] = OpenFile{};
  g_files[slot].used = true;
  g_files[slot].plain = true;
  g_files[slot].handle = handle;
  return slot;
}

// Looks the member up in the archive and opens it in the slot; the archive's use count drops
// back if it cannot, or if the member is larger than maxSize (checked before it is decoded).
int OpenMember(int slot, int archive, const std::vector<std::string>& components, size_t skip,
               uint64_t maxSize) {
  OpenArchive& a = g_archives[archive];
  std::vector<std::string_view> member(components.begin() + static_cast<long>(skip),
                                       components.end());
  ArchiveEntry entry;
  ArchiveMember opened;
  if (!FindArchiveMember(TableOf(a.file), member, entry) || entry.size > maxSize ||
      !OpenArchiveMember(a.file, entry, opened)) {
    --a.useCount;
    return -1;
  }
  g_files[slot] = OpenFile{};
  g_files[slot].used = true;
  g_files[slot].archive = archive;
  g_files[slot].member = std::move(opened);
  return slot;
}

}  // namespace

int FileOpen(const char* path) {
  return FileOpenCapped(path, kMaxResourceSize);
}

int FileOpenCapped(const char* path, uint64_t maxSize) {
  if (!path) return -1;
  int slot = FreeFileSlot();
  if (slot < 0) return -1;
  if (!g_useArchives) return OpenPlain(slot, path, maxSize);

  std::vector<std::string> full = FullPathComponents(CurrentDirectory(), path);
  if (!g_rememberedFolder.empty() && full.size() > g_rememberedFolder.size() &&
      StartsWithFolder(full, g_rememberedFolder)) {
    int archive = AcquireArchive(ArchiveName(g_rememberedFolder, g_rememberedFolder.size()));
    if (archive < 0) return OpenPlain(slot, path, maxSize);
    return OpenMember(slot, archive, full, g_rememberedFolder.size(), maxSize);
  }
  // Every leading folder, shortest first; never the file's own name.
  for (size_t count = RootComponents(full) + 1; count < full.size(); ++count) {
    int archive = AcquireArchive(ArchiveName(full, count));
    if (archive < 0) continue;
    g_rememberedFolder.assign(full.begin(), full.begin() + static_cast<long>(count));
    return OpenMember(slot, archive, full, count, maxSize);
  }
  return OpenPlain(slot, path, maxSize);
}

int64_t FileRead(int file, void* buffer, int64_t n) {
  OpenFile* f = Get(file);
  if (!f || n <= 0 || !buffer) return 0;
  if (f->plain) {
    int64_t got = ReadFileAt(f->handle, f->pos, buffer, static_cast<uint64_t>(n));
    if (got < 0) got = 0;
    f->pos += static_cast<uint64_t>(got);
    f->eof = got == 0;
    return got;
  }
  if (f->pos >= f->member.size) {
    f->eof = true;
    return 0;
  }
  uint64_t take = f->member.size - f->pos;
  if (static_cast<uint64_t>(n) < take) take = static_cast<uint64_t>(n);
  if (!ReadArchiveMember(g_archives[f->archive].file, f->member, f->pos,
                         static_cast<uint8_t*>(buffer), take)) {
    return 0;
  }
  f->pos += take;
  f->eof = false;
  return static_cast<int64_t>(take);
}

int FileSeek(int file, int64_t offset, int origin) {
  OpenFile* f = Get(file);
  if (!f || origin < 0 || origin > 2) return -1;
  f->eof = false;
  const int64_t size = static_cast<int64_t>(f->plain ? f->handle.size : f->member.size);
  const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(f->pos) : size;
  if (f->plain) {
    // A plain file may be positioned past its end, where reads find nothing.
    if (offset < -base || offset > INT64_MAX - base) return -1;
    f->pos = static_cast<uint64_t>(base + offset);
    return 0;
  }
  // Clamp without overflowing: base and size are at most 2^32.
  int64_t target;
  if (offset < -base) {
    target = 0;
  } else if (offset > size - base) {
    target = size;
  } else {
    target = base + offset;
  }
  f->pos = static_cast<uint64_t>(target);
  return 0;
}

int64_t FileTell(int file) {
  OpenFile* f = Get(file);
  if (!f) return -1;
  return static_cast<int64_t>(f->pos);
}

int FileEof(int file) {
  OpenFile* f = Get(file);
  return f && f->eof ? 1 : 0;
}

int FileIsPlain(int file) {
  OpenFile* f = Get(file);
  return f && f->plain ? 1 : 0;
}

int FileClose(int file) {
  OpenFile* f = Get(file);
  if (!f) return -1;
  if (f->plain) {
    CloseReadHandle(f->handle);
  } else if (f->archive >= 0 && g_archives[f->archive].useCount > 0) {
    --g_archives[f->archive].useCount;
  }
  *f = OpenFile{};
  return 0;
}

bool FileReadAll(const char* path, std::vector<uint8_t>& out, uint64_t maxSize) {
  out.clear();
  int f = FileOpenCapped(path, maxSize);
  if (f < 0) return false;
  // The size is known and capped: one allocation, and never more than the cap.
  const OpenFile& opened = g_files[f];
  const uint64_t size = opened.plain ? opened.handle.size : opened.member.size;
  out.resize(static_cast<size_t>(size));
  uint64_t done = 0;
  while (done < size) {
    int64_t got = FileRead(f, out.data() + done, static_cast<int64_t>(size - done));
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  FileClose(f);
  if (done != size) {
    // The file gave less than its size (it shrank while read, or the read failed): what came is
    // not the file, so nothing is returned.
    out.clear();
    return false;
  }
  return true;
}

int UseArchives(int enable) {
  if (FileCallsLogged()) LogFileCall("UseArchives " + std::to_string(enable));
  g_useArchives = enable ? 1 : 0;
  return 0;
}

int SetArchiveExtension(const char* ext) {
  if (FileCallsLogged()) LogFileCall(std::string("SetArchiveExtension ") + (ext ? ext : ""));
  if (!ext || !*ext || std::strlen(ext) >= 64) {
    g_extension.clear();
  } else {
    g_extension = ext;
  }
  return 0;
}

bool FolderFound(const char* folder) {
  if (!folder || !*folder) return false;
  const auto asPath = [](const std::string& utf8) {
    return std::filesystem::path(reinterpret_cast<const char8_t*>(utf8.c_str()));
  };
  std::error_code ignored;
  if (std::filesystem::is_directory(asPath(folder), ignored)) return true;
  if (!g_useArchives) return false;
  // The archive that would stand in for the folder or for any folder that holds it.
  const std::vector<std::string> full = FullPathComponents(CurrentDirectory(), folder);
  for (size_t count = RootComponents(full) + 1; count <= full.size(); ++count) {
    if (std::filesystem::is_regular_file(asPath(ArchiveName(full, count)), ignored)) return true;
  }
  return false;
}

void CloseAllFiles() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (g_files[i].used) FileClose(i);
  }
  for (OpenArchive& a : g_archives) a = OpenArchive{};
  g_rememberedFolder.clear();
}
