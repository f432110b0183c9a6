// rsf: the resource archive tool (pack, list, cat, extract).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"
#include "archive/archive_table.h"
#include "archive/archive_writer.h"
#include "files/file_limits.h"
#include "files/file_system.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

namespace {

// Returns 2, so a command can end with "return Usage()" and a script can tell a wrong command line
// from a failed operation, which gives 1 through Fail.
int Usage() {
  std::fprintf(stderr,
               "usage: rsf pack DIR OUT.rsf [--format 0..3] [--store]\n"
               "       rsf list ARCHIVE\n"
               "       rsf cat ARCHIVE MEMBER\n"
               "       rsf extract ARCHIVE DIR\n");
  return 2;
}

// Returns 1 as the exit code for callers that stop here. Extract ignores the result on purpose, to
// report one member and go on with the next.
int Fail(const std::string& message) {
  std::fprintf(stderr, "rsf: %s\n", message.c_str());
  return 1;
}

// An existing file is emptied first, so a failed write can leave a short file behind. The flush
// comes before the result is taken because buffered bytes may fail only when they reach the disk.
bool WriteWholeFile(const fs::path& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  return static_cast<bool>(out.flush());
}

// Opens an archive or explains why not.
int OpenOrFail(const char* name, ArchiveFile& archive) {
  // The probe only finds out why a file can't be opened, and is closed at once. OpenArchiveFile
  // then opens the file again by name, so a failure there is reported as a matter of content.
  ReadHandle probe;
  switch (OpenRegularFile(name, kMaxArchiveSize, probe)) {
    case OpenOutcome::kOpened:
      CloseReadHandle(probe);
      break;
    case OpenOutcome::kMissing:
      return Fail(std::string("cannot open ") + name + ": no such file");
    case OpenOutcome::kNotRegular:
      return Fail(std::string("cannot open ") + name + ": not a regular file");
    case OpenOutcome::kTooLarge:
      return Fail(std::string("cannot open ") + name + ": larger than " +
                  std::to_string(kMaxArchiveSize / kMiB) + " MiB");
    case OpenOutcome::kFailed:
      return Fail(std::string("cannot open ") + name + ": " + std::strerror(errno));
  }
  if (!OpenArchiveFile(name, archive)) {
    return Fail(std::string(name) + " is not a resource archive (or was made with another key)");
  }
  return 0;
}

int Pack(int argc, char** argv) {
  if (argc < 4) return Usage();
  const fs::path dir = argv[2];
  const fs::path outPath = argv[3];
  ArchiveOptions options;
  for (int i = 4; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--store") {
      options.compress = false;
    } else if (arg == "--format" && i + 1 < argc) {
      // Takes the next argument as the value. A --format that comes last fails the i + 1 test
      // above and ends in the usage text.
      std::string_view v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '3') return Fail("--format takes 0 to 3");
      options.version = v[0] - '0';
    } else {
      return Usage();
    }
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail("cannot open " + dir.string() + ": no such folder");

  std::vector<ArchiveInput> inputs;
  uint64_t total = 0;
  // The error_code forms report a failed step in ec instead of throwing. An error ends the loop,
  // and the check after it stops a partly walked folder from being packed as if complete.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Kept apart from ec so that trouble with one entry doesn't end the walk. When the output
    // doesn't exist yet, equivalent returns false and the file is packed as usual.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    if (fs::equivalent(it->path(), outPath, fileEc)) continue;  // never pack the output itself
    ArchiveInput input;
    // Member names are relative to DIR and use forward slashes on every system: packing art from
    // art/stage/a.png gives stage/a.png.
    input.path = fs::relative(it->path(), dir).generic_string();
    const ReadResult read =
        ReadWholeFile(it->path().string().c_str(), input.data, kMaxResourceSize);
    if (read == ReadResult::kRefused) {
      return Fail("cannot read " + it->path().string() + ": not a regular file of at most " +
                  std::to_string(kMaxResourceSize / kMiB) + " MiB");
    }
    if (read != ReadResult::kOk) return Fail("cannot read " + it->path().string());
    // Checked after each file, so an oversized folder stops the run early instead of being read
    // into memory whole.
    total += input.data.size();
    if (total > kMaxArchiveSize) {
      return Fail("the files add up to more than " + std::to_string(kMaxArchiveSize / kMiB) +
                  " MiB, the largest archive");
    }
    inputs.push_back(std::move(input));
  }
  if (ec) return Fail("cannot walk " + dir.string() + ": " + ec.message());
  // Directory order is unspecified; sorting by path gives the builder the same order for the same
  // set of files.
  std::sort(inputs.begin(), inputs.end(),
            [](const ArchiveInput& a, const ArchiveInput& b) { return a.path < b.path; });

  std::vector<uint8_t> archive;
  std::string error;
  if (!BuildArchive(inputs, options, archive, error)) return Fail(error);
  if (!WriteWholeFile(outPath, archive.data(), archive.size())) {
    return Fail("cannot write " + outPath.string() + ": " + std::strerror(errno));
  }
  std::fprintf(stderr, "rsf: %zu files, %llu bytes -> %s, %zu bytes (format %d)\n", inputs.size(),
               static_cast<unsigned long long>(total), outPath.string().c_str(), archive.size(),
               options.version);
  return 0;
}

struct Listed {
  std::string path;
  ArchiveEntry entry;
};

// Sets whole to the walk's result and returns whatever entries were visited even when it is false,
// so callers can use those and still report the damage.
std::vector<Listed> Members(const ArchiveFile& archive, bool& whole) {
  std::vector<Listed> members;
  whole = WalkArchive(TableOf(archive), [&](const std::string& path, const ArchiveEntry& entry) {
    members.push_back({path, entry});
  });
  std::sort(members.begin(), members.end(),
            [](const Listed& a, const Listed& b) { return a.path < b.path; });
  return members;
}

int List(int argc, char** argv) {
  if (argc != 3) return Usage();
  ArchiveFile archive;
  if (int rc = OpenOrFail(argv[2], archive)) return rc;
  bool whole = true;
  for (const Listed& m : Members(archive, whole)) {
    // A packed size is shown only from format 2 on, and only for entries not marked as stored as
    // is; the others get a dash.
    const bool packed = archive.header.version >= 2 && m.entry.storedSize != kStoredAsIs;
    std::printf("%10u %10s %s\n", m.entry.size,
                packed ? std::to_string(m.entry.storedSize).c_str() : "-", m.path.c_str());
  }
  return whole ? 0 : Fail("the archive's tables are damaged; some entries were skipped");
}

// Accepts both kinds of slash and drops empty parts, so "/a//b\c" gives a, b, c. The parts are
// views into the argument, whose text must outlive them.
std::vector<std::string_view> SplitMemberPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// On false, out may already be resized and partly filled, so callers must not use it.
bool LoadMember(const ArchiveFile& archive, const ArchiveEntry& entry, std::vector<uint8_t>& out) {
  ArchiveMember member;
  if (!OpenArchiveMember(archive, entry, member)) return false;
  out.resize(member.size);
  return ReadArchiveMember(archive, member, 0, out.data(), out.size());
}

int Cat(int argc, char** argv) {
  if (argc != 4) return Usage();
  ArchiveFile archive;
  if (int rc = OpenOrFail(argv[2], archive)) return rc;
  ArchiveEntry entry;
  if (!FindArchiveMember(TableOf(archive), SplitMemberPath(argv[3]), entry)) {
    return Fail(std::string("no member ") + argv[3] + " in " + argv[2]);
  }
  std::vector<uint8_t> bytes;
  // The whole member is loaded before anything is written, so a damaged one sends no bytes to
  // standard output.
  if (!LoadMember(archive, entry, bytes)) return Fail(std::string("member damaged: ") + argv[3]);
  UseBinaryStandardOutput();  // the member's bytes exactly, on every system
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    return Fail("cannot write to standard output");
  }
  return 0;
}

// True if the member path stays inside the folder it is extracted to.
bool SafeMemberPath(const std::string& path) {
  size_t i = 0;
  // The test is <= so that an empty last part is seen too: "a/" has size 2, i becomes 2 after "a",
  // and the empty part there is refused. An empty path and a leading slash fail likewise.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string_view part(path.data() + i, j - i);
    // The explicit length 3 keeps the zero byte and the colon in the set; a plain literal would
    // end after the backslash.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos) {
      return false;
    }
    i = j + 1;
  }
  return true;
}

int Extract(int argc, char** argv) {
  if (argc != 4) return Usage();
  ArchiveFile archive;
  if (int rc = OpenOrFail(argv[2], archive)) return rc;
  const fs::path dir = argv[3];
  bool whole = true;
  bool ok = true;
  // One bad member doesn't stop the rest: each failure is printed and clears ok, which turns the
  // exit code to 1 at the end.
  for (const Listed& m : Members(archive, whole)) {
    if (!SafeMemberPath(m.path)) {
      ok = false;
      Fail("refusing member name that would leave the folder: " + m.path);
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!LoadMember(archive, m.entry, bytes)) {
      ok = false;
      Fail("member damaged: " + m.path);
      continue;
    }
    const fs::path target = dir / fs::path(m.path);
    std::error_code ec;
    // Also creates DIR itself when needed. Success is judged by ec, because the return value is
    // false for a folder that already exists.
    fs::create_directories(target.parent_path(), ec);
    if (ec || !WriteWholeFile(target, bytes.data(), bytes.size())) {
      ok = false;
      Fail("cannot write " + target.string());
    }
  }
  if (!whole) Fail("the archive's tables are damaged; some entries were skipped");
  return ok && whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string_view command = argv[1];
  if (command == "pack") return Pack(argc, argv);
  if (command == "list") return List(argc, argv);
  if (command == "cat") return Cat(argc, argv);
  if (command == "extract") return Extract(argc, argv);
  return Usage();
}
