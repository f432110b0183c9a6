// Archive tables: every record is bounds-checked against the table block before it is read.
#include "archive/archive_table.h"

#include <cstring>
#include <set>
#include <utility>

namespace {

// Built byte by byte, so the value is little-endian on every host and p needs no alignment.
uint16_t Load16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to 32 unsigned bits first; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsDoubleByteLead(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True if [offset, offset + n) lies inside the block.
bool Fits(const ArchiveTable& table, uint64_t offset, uint64_t n) {
  // offset is tested first, so the subtraction cannot go below zero.
  return offset <= table.size && n <= table.size - offset;
}

// first is a byte offset into the file table, not an entry index.
struct DirectoryRecord {
  uint32_t count = 0;
  uint32_t first = 0;
};

// offset counts bytes from the start of the directory table. The record's first two fields, at 0
// and 4, are not needed to list a directory and are skipped.
bool ReadDirectory(const ArchiveTable& table, uint32_t offset, DirectoryRecord& out) {
  uint64_t at = uint64_t{table.directoryTableOffset} + offset;
  if (!Fits(table, at, kDirectoryRecordSize)) return false;
  out.count = Load32(table.block + at + 8);
  out.first = Load32(table.block + at + 12);
  // All of the directory's entries must lie in the block.
  uint64_t start = uint64_t{table.fileTableOffset} + out.first;
  // The product is taken in 64 bits, so a huge count cannot wrap. Passing this test also bounds
  // the callers' loops by the size of the block.
  return Fits(table, start, uint64_t{out.count} * ArchiveEntrySize(table.version));
}

// Word count and check rule out most other names before the bytes are compared. key.padded holds
// exactly words * 4 bytes, so the second Fits covers the whole memcmp.
bool NameMatches(const ArchiveTable& table, const ArchiveEntry& entry, const NameKey& key) {
  if (!Fits(table, entry.nameOffset, 4)) return false;
  const uint8_t* record = table.block + entry.nameOffset;
  uint16_t words = Load16(record);
  if (words != key.words || Load16(record + 2) != key.check) return false;
  if (!Fits(table, uint64_t{entry.nameOffset} + 4, uint64_t{words} * 4)) return false;
  return std::memcmp(record + 4, key.padded.data(), key.padded.size()) == 0;
}

}  // namespace

// bytes must hold kArchiveHeaderSize bytes. The fields are filled in even when the result is
// false.
bool ParseArchiveHeader(const uint8_t* bytes, ArchiveHeader& out) {
  out.magic = Load16(bytes);
  out.version = Load16(bytes + 2);
  out.tableSize = Load32(bytes + 4);
  out.dataStart = Load32(bytes + 8);
  out.tableOffset = Load32(bytes + 12);
  out.fileTableOffset = Load32(bytes + 16);
  out.directoryTableOffset = Load32(bytes + 20);
  return out.magic == kArchiveMagic && out.version <= kArchiveMaxVersion;
}

// Only the starts of the two tables are checked here; their records are checked one by one through
// Fits.
bool ArchiveHeaderFits(const ArchiveHeader& header, uint64_t fileSize) {
  return uint64_t{header.tableOffset} + header.tableSize <= fileSize &&
         header.fileTableOffset <= header.tableSize &&
         header.directoryTableOffset <= header.tableSize;
}

size_t ArchiveEntrySize(uint16_t version) {
  return version >= 2 ? 44 : 40;
}

NameKey MakeNameKey(std::string_view name) {
  NameKey key;
  key.padded.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(name[i]);
    if (IsDoubleByteLead(b) && i + 1 < name.size()) {
      key.padded.push_back(b);
      // The second byte is consumed here because it may have the value of a letter: 0x83 0x61 must
      // not become 0x83 0x41.
      key.padded.push_back(static_cast<uint8_t>(name[++i]));
      continue;
    }
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
    key.padded.push_back(b);
  }
  uint32_t sum = 0;
  for (uint8_t b : key.padded) sum += b;
  // The check is the byte sum modulo 65536.
  key.check = static_cast<uint16_t>(sum);
  // Adding 1 after the division leaves room for at least one zero byte: "ab" takes 1 word with two
  // zeros, while "abcd" takes 2 words with four.
  key.words = static_cast<uint16_t>(key.padded.size() / 4 + 1);
  key.padded.resize(size_t{key.words} * 4, 0);
  return key;
}

bool ReadArchiveEntry(const ArchiveTable& table, uint64_t offset, ArchiveEntry& out) {
  uint64_t at = uint64_t{table.fileTableOffset} + offset;
  if (!Fits(table, at, ArchiveEntrySize(table.version))) return false;
  const uint8_t* p = table.block + at;
  out.nameOffset = Load32(p);
  out.attributes = Load32(p + 4);
  out.address = Load32(p + 32);
  out.size = Load32(p + 36);
  // Older entries end before this field; the marker spares callers a version test.
  out.storedSize = table.version >= 2 ? Load32(p + 40) : kStoredAsIs;
  return true;
}

bool FindArchiveMember(const ArchiveTable& table, const std::vector<std::string_view>& path,
                       ArchiveEntry& out) {
  if (path.empty()) return false;
  const size_t entrySize = ArchiveEntrySize(table.version);
  uint32_t directory = 0;  // the root's record
  for (size_t level = 0; level < path.size(); ++level) {
    const bool last = level + 1 == path.size();
    const NameKey key = MakeNameKey(path[level]);
    DirectoryRecord record;
    if (!ReadDirectory(table, directory, record)) return false;
    bool found = false;
    for (uint32_t i = 0; i < record.count && !found; ++i) {
      ArchiveEntry entry;
      if (!ReadArchiveEntry(table, uint64_t{record.first} + uint64_t{i} * entrySize, entry)) {
        return false;
      }
      const bool isDirectory = (entry.attributes & kAttrDirectory) != 0;
      // The last component must be a member and the earlier ones directories; an entry of the
      // wrong kind is passed over and the search goes on.
      if (isDirectory == last || !NameMatches(table, entry, key)) continue;
      found = true;
      if (last) {
        out = entry;
      } else {
        // The next level starts from this directory's record.
        directory = entry.address;
      }
    }
    if (!found) return false;
  }
  return true;
}

// The name ends at its first zero byte or at the end of its record, so a name without a terminator
// is still read within the block.
bool ArchiveEntryName(const ArchiveTable& table, const ArchiveEntry& entry, std::string& out) {
  if (!Fits(table, entry.nameOffset, 4)) return false;
  uint16_t words = Load16(table.block + entry.nameOffset);
  if (!Fits(table, uint64_t{entry.nameOffset} + 4, uint64_t{words} * 4)) return false;
  const char* name = reinterpret_cast<const char*>(table.block + entry.nameOffset + 4);
  size_t n = 0;
  while (n < size_t{words} * 4 && name[n] != 0) ++n;
  out.assign(name, n);
  return true;
}

bool WalkArchive(const ArchiveTable& table,
                 const std::function<void(const std::string&, const ArchiveEntry&)>& visit) {
  const size_t entrySize = ArchiveEntrySize(table.version);
  std::set<uint32_t> seen;
  // An explicit stack instead of recursion, so deep nesting cannot exhaust the call stack. It
  // starts with the root: record 0 and an empty prefix.
  std::vector<std::pair<uint32_t, std::string>> pending{{0u, std::string()}};
  bool whole = true;
  while (!pending.empty()) {
    // Moved out before pop_back destroys the element.
    auto [directory, prefix] = std::move(pending.back());
    pending.pop_back();
    if (!seen.insert(directory).second) continue;
    DirectoryRecord record;
    if (!ReadDirectory(table, directory, record)) {
      whole = false;
      continue;
    }
    for (uint32_t i = 0; i < record.count; ++i) {
      ArchiveEntry entry;
      std::string name;
      if (!ReadArchiveEntry(table, uint64_t{record.first} + uint64_t{i} * entrySize, entry) ||
          !ArchiveEntryName(table, entry, name)) {
        whole = false;
        // One bad entry costs only itself; the others are still visited.
        continue;
      }
      std::string path = prefix;
      if (!path.empty()) path += '/';
      path += name;
      if (entry.attributes & kAttrDirectory) {
        // Subdirectories wait until this directory's entries are done, and the last one added is
        // taken first.
        pending.emplace_back(entry.address, std::move(path));
      } else {
        visit(path, entry);
      }
    }
  }
  return whole;
}
