// Opening archives and their members; sizes from the file are checked before anything is
// allocated or read.
#include "archive/archive_file.h"

#include <cstring>
#include <new>

#include "archive/lz_decode.h"

namespace {

// The most output one byte of codes can give (a 4-byte code yields up to 8195 bytes).
constexpr uint64_t kMaxExpansion = 2049;

// Tries one key: a wrong key shows up as a bad magic or version once the bytes are descrambled. A
// file shorter than the header fails here too.
bool ReadHeaderWith(const ArchiveFile& archive, const ArchiveKey& key, ArchiveHeader& out) {
  uint8_t bytes[kArchiveHeaderSize];
  if (ReadFileAt(archive.handle.file, 0, bytes, sizeof bytes) != int64_t{sizeof bytes}) {
    return false;
  }
  ScrambleBytes(key, 0, bytes, sizeof bytes);
  return ParseArchiveHeader(bytes, out);
}

}  // namespace

bool OpenArchiveFile(const char* name, ArchiveFile& out) {
  // Move-assigning a fresh value closes a file that out still held from earlier use.
  out = ArchiveFile{};
  if (!name) return false;
  if (OpenRegularFile(name, kMaxArchiveSize, out.handle.file) != OpenOutcome::kOpened) {
    return false;
  }
  // Set before the table block is read, because ReadArchiveBytes takes it as its bound.
  out.fileSize = out.handle.file.size;

  out.key = DefaultArchiveKey();
  if (!ReadHeaderWith(out, out.key, out.header)) {
    out.key = FallbackArchiveKey();
    if (!ReadHeaderWith(out, out.key, out.header)) {
      out = ArchiveFile{};
      return false;
    }
  }
  // tableSize comes from the file, so it is held against the real file size before it sets the
  // size of an allocation.
  if (!ArchiveHeaderFits(out.header, out.fileSize)) {
    out = ArchiveFile{};
    return false;
  }
  out.block.resize(out.header.tableSize);
  if (!ReadArchiveBytes(out, out.header.tableOffset, out.block.data(), out.block.size())) {
    out = ArchiveFile{};
    return false;
  }
  return true;
}

// The table borrows the archive's block, so it must not outlive the archive or a change to that
// block.
ArchiveTable TableOf(const ArchiveFile& archive) {
  ArchiveTable table;
  table.block = archive.block.data();
  table.size = archive.block.size();
  table.version = archive.header.version;
  table.fileTableOffset = archive.header.fileTableOffset;
  table.directoryTableOffset = archive.header.directoryTableOffset;
  return table;
}

bool ReadArchiveBytes(const ArchiveFile& archive, uint64_t offset, uint8_t* buffer, size_t n) {
  if (n == 0) return true;
  // Subtracting instead of adding offset and n keeps the test free of wrap-around: with a 100-byte
  // file, offset 90 and n 20, 20 > 10 is refused.
  if (offset > archive.fileSize || n > archive.fileSize - offset) return false;
  size_t done = 0;
  while (done < n) {
    // A read may return fewer bytes than asked, so the loop goes on until n are in; zero or an
    // error ends it.
    const int64_t got = ReadFileAt(archive.handle.file, offset + done, buffer + done, n - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  // The key position follows the file offset, not the buffer: offset 30 starts at key byte 30 % 12
  // = 6.
  ScrambleBytes(archive.key, offset, buffer, n);
  return true;
}

bool OpenArchiveMember(const ArchiveFile& archive, const ArchiveEntry& entry, ArchiveMember& out) {
  out = ArchiveMember{};
  out.size = entry.size;
  out.fileOffset = uint64_t{archive.header.dataStart} + entry.address;
  // Versions 0 and 1 have no stored size, so their members are read straight.
  const bool straight = archive.header.version < 2 || entry.storedSize == kStoredAsIs;
  if (straight) {
    return out.fileOffset <= archive.fileSize && entry.size <= archive.fileSize - out.fileOffset;
  }

  // Compressed: the stored bytes must lie in the file and hold a header whose sizes agree
  // with the entry before the output buffer is allocated.
  const uint64_t stored = entry.storedSize;
  if (stored < kLzHeaderSize || out.fileOffset > archive.fileSize ||
      stored > archive.fileSize - out.fileOffset) {
    return false;
  }
  std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[stored]);
  if (!packed || !ReadArchiveBytes(archive, out.fileOffset, packed.get(), stored)) return false;
  LzHeader header;
  if (!ReadLzHeader(packed.get(), stored, header) || header.wholeSize > stored ||
      header.decodedSize != entry.size) {
    return false;
  }
  const uint64_t codes = header.wholeSize - kLzHeaderSize;
  // With 10 bytes of codes the limit is 10 * 2049 = 20490, so an entry claiming 20491 bytes is
  // refused before the allocation.
  if (entry.size > kMaxDecodedMemberSize || entry.size > codes * kMaxExpansion) return false;
  // A non-null decoded is what makes ReadArchiveMember copy from memory instead of reading the
  // file.
  out.decoded.reset(new (std::nothrow) uint8_t[entry.size > 0 ? entry.size : 1]);
  if (!out.decoded) return false;
  if (!LzDecodeCodes(packed.get() + kLzHeaderSize, codes, header.escape, out.decoded.get(),
                     entry.size)) {
    out.decoded.reset();
    return false;
  }
  return true;
}

bool ReadArchiveMember(const ArchiveFile& archive, const ArchiveMember& member, uint64_t pos,
                       uint8_t* buffer, size_t n) {
  // Bounded by the member, not the file, so a read cannot run on into the next member's bytes.
  if (pos > member.size || n > member.size - pos) return false;
  if (member.decoded) {
    if (n > 0) std::memcpy(buffer, member.decoded.get() + pos, n);
    return true;
  }
  return ReadArchiveBytes(archive, member.fileOffset + pos, buffer, n);
}
