// Archive layout written here: header, member data, then the table block (name table, file
// table, directory table). Each directory's entries are contiguous and sorted by name.
#include "archive/archive_writer.h"

#include <algorithm>
#include <map>

#include "archive/archive_table.h"
#include "archive/lz_encode.h"

namespace {

// Only written: FindArchiveMember and WalkArchive tell files from directories by kAttrDirectory
// alone.
constexpr uint32_t kAttrFile = 0x20;

// Nodes refer to each other by index, since the vector that holds them grows while the tree is
// built and pointers would be left dangling.
struct Node {
  std::string name;  // upper-case
  bool directory = false;
  size_t input = 0;                        // for a file: index into the inputs
  std::map<std::string, size_t> children;  // upper-case name -> node index, in name order
  uint32_t recordOffset = 0;               // for a directory: its record in the directory table
};

// The caller makes room first: out must already reach past at + 1. Higher bits of v are dropped.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Empty parts are kept, so "a//b", "a/" and an empty path each yield one, which BuildTree then
// refuses.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Adds the files to a tree of nodes (node 0 is the root); false on a bad or duplicate name.
bool BuildTree(const std::vector<ArchiveInput>& files, std::vector<Node>& nodes,
               std::string& error) {
  nodes.assign(1, Node{});
  nodes[0].directory = true;
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<std::string> parts = SplitPath(files[f].path);
    size_t at = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      const std::string& part = parts[p];
      if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
        error = "bad member path: " + files[f].path;
        return false;
      }
      // The reader's own key rule does the upper-casing, so names that lookup could not tell apart
      // collide here.
      NameKey key = MakeNameKey(part);
      std::string upper(key.padded.begin(), key.padded.end());
      // The key ends in at least one zero byte, so find succeeds and the padding is cut off.
      upper.resize(upper.find('\0'));
      const bool last = p + 1 == parts.size();
      auto found = nodes[at].children.find(upper);
      if (found != nodes[at].children.end()) {
        // A name may be met again only as a directory on the way: "a/b" and "A/c" share the node
        // "A", but a file "a" beside "a/b" is refused in either order.
        if (last || !nodes[found->second].directory) {
          error = "two members with the same name (letter case is ignored): " + files[f].path;
          return false;
        }
        at = found->second;
        continue;
      }
      Node node;
      node.name = upper;
      node.directory = !last;
      node.input = f;
      nodes.push_back(std::move(node));
      // nodes[at] is looked up again after push_back, which may have moved all the nodes.
      nodes[at].children.emplace(upper, nodes.size() - 1);
      at = nodes.size() - 1;
    }
  }
  return true;
}

}  // namespace

bool BuildArchive(const std::vector<ArchiveInput>& files, const ArchiveOptions& options,
                  std::vector<uint8_t>& out, std::string& error) {
  // out stays empty on every failure, as it is filled only after the last check.
  out.clear();
  if (options.version < 0 || options.version > kArchiveMaxVersion) {
    error = "archive version must be 0 to 3";
    return false;
  }
  const uint16_t version = static_cast<uint16_t>(options.version);
  std::vector<Node> nodes;
  if (!BuildTree(files, nodes, error)) return false;

  // Directories in breadth-first order; each one's entries follow one another.
  std::vector<size_t> directories{0};
  // The list grows while it is walked, so it is indexed and its size read anew each round.
  for (size_t i = 0; i < directories.size(); ++i) {
    for (const auto& child : nodes[directories[i]].children) {
      if (nodes[child.second].directory) directories.push_back(child.second);
    }
  }
  const size_t entrySize = ArchiveEntrySize(version);
  std::vector<size_t> order;  // nodes in file table order
  std::vector<uint32_t> firstEntry(directories.size());
  // The root is no directory's child, so it keeps kNoParent here and in ownEntry.
  std::vector<uint32_t> parentRecord(nodes.size(), kNoParent);
  std::vector<uint32_t> ownEntry(nodes.size(), kNoParent);
  for (size_t d = 0; d < directories.size(); ++d) {
    // Directory d has its record at d * 16. The root comes first and gets 0, where
    // FindArchiveMember and WalkArchive begin.
    nodes[directories[d]].recordOffset = static_cast<uint32_t>(d * kDirectoryRecordSize);
  }
  for (size_t d = 0; d < directories.size(); ++d) {
    // A byte offset, as ReadDirectory expects: with 44-byte entries, a directory whose entries
    // start after five others gets 5 * 44 = 220.
    firstEntry[d] = static_cast<uint32_t>(order.size() * entrySize);
    for (const auto& child : nodes[directories[d]].children) {
      parentRecord[child.second] = nodes[directories[d]].recordOffset;
      ownEntry[child.second] = static_cast<uint32_t>(order.size() * entrySize);
      order.push_back(child.second);
    }
  }

  // Member data, then the table block.
  std::vector<uint8_t> data(kArchiveHeaderSize, 0);
  std::vector<uint8_t> names;
  std::vector<uint8_t> fileTable(order.size() * entrySize, 0);
  for (size_t e = 0; e < order.size(); ++e) {
    const Node& node = nodes[order[e]];
    NameKey key = MakeNameKey(node.name);
    size_t nameOffset = names.size();
    // A name record is two 16-bit values, word count and check, followed by the padded name.
    names.resize(nameOffset + 4 + key.padded.size());
    Put16(names, nameOffset, key.words);
    Put16(names, nameOffset + 2, key.check);
    std::copy(key.padded.begin(), key.padded.end(), names.data() + nameOffset + 4);

    // Fields not written below, such as bytes 8 to 31 and a directory's size, stay zero.
    size_t at = e * entrySize;
    Put32(fileTable, at, static_cast<uint32_t>(nameOffset));
    if (node.directory) {
      Put32(fileTable, at + 4, kAttrDirectory);
      // For a directory the address field holds its record offset, which lookup follows to the
      // next level.
      Put32(fileTable, at + 32, node.recordOffset);
      if (version >= 2) Put32(fileTable, at + 40, kStoredAsIs);
      continue;
    }
    const std::vector<uint8_t>& bytes = files[node.input].data;
    if (bytes.size() > 0xFFFFFFFFu) {
      error = "member too large: " + files[node.input].path;
      return false;
    }
    Put32(fileTable, at + 4, kAttrFile);
    // Addresses count from the end of the header, matching the dataStart written below, so the
    // first member gets 0.
    Put32(fileTable, at + 32, static_cast<uint32_t>(data.size() - kArchiveHeaderSize));
    Put32(fileTable, at + 36, static_cast<uint32_t>(bytes.size()));
    uint32_t stored = kStoredAsIs;
    // Versions 0 and 1 have no field for a stored size, so a packed member could not be recognised
    // on reading.
    if (version >= 2 && options.compress && !bytes.empty()) {
      std::vector<uint8_t> packed = LzEncode(bytes.data(), bytes.size());
      // Packed bytes are kept only when they save space. Their size is then below a value that
      // fits 32 bits, so it can never equal kStoredAsIs.
      if (packed.size() < bytes.size()) {
        stored = static_cast<uint32_t>(packed.size());
        data.insert(data.end(), packed.begin(), packed.end());
      }
    }
    if (stored == kStoredAsIs) data.insert(data.end(), bytes.begin(), bytes.end());
    if (version >= 2) Put32(fileTable, at + 40, stored);
    // Checked after each member, before the next address is cut to 32 bits.
    if (data.size() > 0xFFFFFFFFu) {
      error = "archive larger than 4 GB";
      return false;
    }
  }
  std::vector<uint8_t> directoryTable(directories.size() * kDirectoryRecordSize, 0);
  for (size_t d = 0; d < directories.size(); ++d) {
    size_t at = d * kDirectoryRecordSize;
    // Record layout: the directory's own entry, its parent's record, the entry count and the first
    // entry, all offsets in bytes.
    Put32(directoryTable, at, ownEntry[directories[d]]);
    Put32(directoryTable, at + 4, parentRecord[directories[d]]);
    Put32(directoryTable, at + 8, static_cast<uint32_t>(nodes[directories[d]].children.size()));
    Put32(directoryTable, at + 12, firstEntry[d]);
  }

  const uint64_t tableOffset = data.size();
  const uint64_t tableSize = names.size() + fileTable.size() + directoryTable.size();
  // The header stores these values in 32 bits, so the sum is formed in 64 bits and tested before
  // they are narrowed.
  if (tableOffset + tableSize > 0xFFFFFFFFu) {
    error = "archive larger than 4 GB";
    return false;
  }
  // data already begins with 24 blank bytes, so the header is filled in place now that the table
  // sizes are known.
  out = std::move(data);
  out.insert(out.end(), names.begin(), names.end());
  out.insert(out.end(), fileTable.begin(), fileTable.end());
  out.insert(out.end(), directoryTable.begin(), directoryTable.end());
  Put16(out, 0, kArchiveMagic);
  Put16(out, 2, version);
  Put32(out, 4, static_cast<uint32_t>(tableSize));
  Put32(out, 8, static_cast<uint32_t>(kArchiveHeaderSize));
  Put32(out, 12, static_cast<uint32_t>(tableOffset));
  // Both table offsets count from the start of the table block: with 100 bytes of names and 88 of
  // file entries they are 100 and 188.
  Put32(out, 16, static_cast<uint32_t>(names.size()));
  Put32(out, 20, static_cast<uint32_t>(names.size() + fileTable.size()));
  // Scrambling comes last and runs from offset 0 over the whole archive, so each byte meets the
  // key position that ReadArchiveBytes derives from its file offset. Anything written to out after
  // this would be garbled on reading.
  ScrambleBytes(options.key, 0, out.data(), out.size());
  return true;
}
