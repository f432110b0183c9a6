// The archive's header and table block: parsing, name keys, member lookup and a bounded walk.
// Every function checks offsets against the block; nothing reads outside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kArchiveHeaderSize = 24;
constexpr uint16_t kArchiveMagic = 0x5844;  // "DX"
constexpr uint16_t kArchiveMaxVersion = 3;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kStoredAsIs = 0xFFFFFFFF;
constexpr uint32_t kNoParent = 0xFFFFFFFF;
constexpr size_t kDirectoryRecordSize = 16;

// The descrambled 24-byte header.
struct ArchiveHeader {
  uint16_t magic = 0;
  uint16_t version = 0;
  uint32_t tableSize = 0;
  uint32_t dataStart = 0;
  uint32_t tableOffset = 0;
  uint32_t fileTableOffset = 0;
  uint32_t directoryTableOffset = 0;
};

// One file entry of the file table.
struct ArchiveEntry {
  uint32_t nameOffset = 0;
  uint32_t attributes = 0;
  uint32_t address = 0;  // member: data address; directory: its directory record offset
  uint32_t size = 0;
  uint32_t storedSize = kStoredAsIs;
};

// The table block in memory with the header fields that locate its tables.
struct ArchiveTable {
  const uint8_t* block = nullptr;
  size_t size = 0;
  uint16_t version = 0;
  uint32_t fileTableOffset = 0;
  uint32_t directoryTableOffset = 0;
};

// The key a name is compared by: upper-case bytes, 1 to 4 zero bytes, word count and check.
struct NameKey {
  std::vector<uint8_t> padded;
  uint16_t words = 0;
  uint16_t check = 0;
};

// Reads a descrambled header. False if the magic is wrong or the version above 3.
bool ParseArchiveHeader(const uint8_t* bytes, ArchiveHeader& out);
// True if the table block and its two tables lie inside a file of fileSize bytes.
bool ArchiveHeaderFits(const ArchiveHeader& header, uint64_t fileSize);
// Size of a file entry: 40 bytes in versions 0 and 1, 44 in versions 2 and 3.
size_t ArchiveEntrySize(uint16_t version);
// The key of one name (no separators in it). Letters a to z are upper-cased; the second byte
// of a Shift-JIS double-byte character is kept as it is.
NameKey MakeNameKey(std::string_view name);
// Reads the file entry at offset in the file table; false if it does not fit.
bool ReadArchiveEntry(const ArchiveTable& table, uint64_t offset, ArchiveEntry& out);
// Finds a member by its path components (the last one is the member's own name); false if a
// directory on the way or the member is missing, or a record it needs does not fit.
bool FindArchiveMember(const ArchiveTable& table, const std::vector<std::string_view>& path,
                       ArchiveEntry& out);
// The stored name of an entry; false if its name record does not fit.
bool ArchiveEntryName(const ArchiveTable& table, const ArchiveEntry& entry, std::string& out);
// Calls visit(path with "/" separators, entry) for every member below the root, depth first.
// Each directory record is visited once, so damaged tables with loops end. False if some
// record did not fit (the members found so far have been visited).
bool WalkArchive(const ArchiveTable& table,
                 const std::function<void(const std::string&, const ArchiveEntry&)>& visit);
