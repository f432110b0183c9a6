// An archive file opened for reading: its key, header and table block in memory, and the
// bytes of its members, descrambled (and decoded whole for compressed members).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_key.h"
#include "archive/archive_table.h"
#include "files/file_limits.h"
#include "files/file_system.h"

// Decoded members larger than this are refused, whatever their header says: no member is
// larger than the largest archive.
constexpr uint64_t kMaxDecodedMemberSize = kMaxArchiveSize;

// The archive's open file, closed when the holder goes; moves, never copies.
struct ArchiveHandle {
  ReadHandle file;
  ArchiveHandle() = default;
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;
  ArchiveHandle(ArchiveHandle&& other) noexcept : file(other.file) { other.file = ReadHandle{}; }
  ArchiveHandle& operator=(ArchiveHandle&& other) noexcept {
    if (this != &other) {
      CloseReadHandle(file);
      file = other.file;
      other.file = ReadHandle{};
    }
    return *this;
  }
  ~ArchiveHandle() { CloseReadHandle(file); }
};

// An open archive.
struct ArchiveFile {
  ArchiveHandle handle;
  uint64_t fileSize = 0;
  ArchiveKey key{};
  ArchiveHeader header;
  std::vector<uint8_t> block;
};

// One member ready to be read: straight from the archive, or decoded whole.
struct ArchiveMember {
  uint64_t fileOffset = 0;  // where a straight member's bytes start
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> decoded;  // set for a compressed member
};

// Opens name as an archive: only a regular file of at most kMaxArchiveSize bytes; default key,
// then fallback key; magic, version and that the table block fits are checked. False if it is
// no archive.
bool OpenArchiveFile(const char* name, ArchiveFile& out);
// The table block of an open archive.
ArchiveTable TableOf(const ArchiveFile& archive);
// Reads n bytes at file offset and descrambles them; false unless all n were read.
bool ReadArchiveBytes(const ArchiveFile& archive, uint64_t offset, uint8_t* buffer, size_t n);
// Prepares an entry for reading: checks that its data fits, decodes a compressed member.
// False if the data does not fit or does not decode to exactly the member's size.
bool OpenArchiveMember(const ArchiveFile& archive, const ArchiveEntry& entry, ArchiveMember& out);
// Copies n bytes from position pos of the member (the caller keeps pos + n <= size).
bool ReadArchiveMember(const ArchiveFile& archive, const ArchiveMember& member, uint64_t pos,
                       uint8_t* buffer, size_t n);
