// Archive tables and names: name keys, full path components, the bounded walk, and the keys
// written in the format document.
#include "archive/archive_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_key.h"
#include "archive/archive_path.h"
#include "archive/archive_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ArchiveNameTest, KeyUpperCasesAndPads) {
  struct Case {
    std::string name;
    std::string padded;
    // The padded length in 4-byte words. At least one zero byte follows the name: 5 bytes pad to 8
    // and give 2 words, while 12 bytes pad to 16 and give 4.
    uint16_t words;
  };
  // The padded strings are built with an explicit length, because a plain literal would be cut at
  // its first zero byte.
  const std::vector<Case> cases = {
      {"a.png", std::string("A.PNG\0\0\0", 8), 2},
      {"abc", std::string("ABC\0", 4), 1},
      {"abcd", std::string("ABCD\0\0\0\0", 8), 2},  // a whole word of zeros after 4 bytes
      {"Title_BG.png", std::string("TITLE_BG.PNG\0\0\0\0", 16), 4},
      // The second byte of a double-byte character is no letter: 0x82 0x61 stays.
      {"\x82\x61x", std::string("\x82\x61X\0", 4), 1},
      // A lone lead byte at the end is kept as it is.
      {"a\x82", std::string("A\x82\0\0", 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameKey key = MakeNameKey(c.name);
    EXPECT_EQ(std::string(key.padded.begin(), key.padded.end()), c.padded);
    EXPECT_EQ(key.words, c.words);
    // The check value is the sum of the padded bytes, kept to 16 bits: "ABC" gives 65 + 66 + 67 =
    // 198, and the zeros add nothing. The cast matters where char is signed, as 0x82 would
    // otherwise count as -126.
    unsigned sum = 0;
    for (char ch : c.padded) sum += static_cast<uint8_t>(ch);
    EXPECT_EQ(key.check, static_cast<uint16_t>(sum));
  }
}

TEST(ArchivePathTest, FullPathComponents) {
  using V = std::vector<std::string>;
  struct Case {
    const char* cwd;
    const char* path;
    V expected;
  };
  // A relative path is appended to the folder, and a rooted one replaces it but keeps the drive.
  // In the ".." case, g and res are removed by the first two steps, the third has nothing left to
  // remove, and x/a.png remains. A path with its own drive ignores the folder, even "d:a.png"
  // without a separator.
  const std::vector<Case> cases = {
      {"/home/u/game", "res/img/title_bg.png",
       V{"home", "u", "game", "res", "img", "title_bg.png"}},
      {"/home/u/game/", "res\\se\\bound.wav", V{"home", "u", "game", "res", "se", "bound.wav"}},
      {"/g", "./res//img/./a.png", V{"g", "res", "img", "a.png"}},
      {"/g", "res/../../../x/a.png", V{"x", "a.png"}},  // ".." stops at the root
      {"/g", "/abs/a.png", V{"abs", "a.png"}},
      {"/g", "\\abs\\a.png", V{"abs", "a.png"}},
      {"/G\xC3\xA9", "R\xC3\xA9s/a", V{"G\xC3\xA9", "R\xC3\xA9s", "a"}},  // UTF-8 kept as is
      // Windows paths: drive letters, both separators, ".." stopping at the drive.
      {"C:\\Games\\Kessaria", "res\\img\\a.png",
       V{"C:", "Games", "Kessaria", "res", "img", "a.png"}},
      {"C:\\Games", "D:\\data/res\\a.png", V{"D:", "data", "res", "a.png"}},
      {"C:\\Games", "\\res\\a.png", V{"C:", "res", "a.png"}},
      {"c:/Games", "..\\..\\..\\a.png", V{"c:", "a.png"}},
      {"C:\\Games", "d:a.png", V{"d:", "a.png"}},
      {"/home/u", "C:", V{"C:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FullPathComponents(c.cwd, c.path), c.expected);
  }
  const V full = {"home", "u", "Game", "res", "a.png"};
  // The number is how many leading components to join, so 4 of 5 drops the file name. A leading
  // slash is written unless the first component is a drive.
  EXPECT_EQ(JoinPath(full, 4), "/home/u/Game/res");
  EXPECT_EQ(JoinPath({"C:", "Games", "res", "a.png"}, 3), "C:/Games/res");
  EXPECT_EQ(RootComponents({"C:", "Games"}), 1u);
  EXPECT_EQ(RootComponents({"home", "u"}), 0u);
  // Whole components are compared without regard to letter case. That is why "gam" does not match
  // "Game", and a folder longer than the path cannot match.
  EXPECT_TRUE(StartsWithFolder({"C:", "Games", "RES", "a.png"}, {"c:", "games", "res"}));
  EXPECT_TRUE(StartsWithFolder(full, {"HOME", "u", "game"}));
  EXPECT_FALSE(StartsWithFolder(full, {"home", "u", "gam"}));
  EXPECT_FALSE(StartsWithFolder({"home"}, {"home", "u"}));
}

// Builds an archive and gives its descrambled bytes with the table view.
struct Unpacked {
  // table.block points into this buffer, so it must not be resized once the constructor is done,
  // and a copied Unpacked would still point into the original's bytes.
  Bytes bytes;
  ArchiveHeader header;
  ArchiveTable table;
  explicit Unpacked(const std::vector<ArchiveInput>& files, int version = 3) {
    ArchiveOptions options;
    options.version = version;
    std::string error;
    EXPECT_TRUE(BuildArchive(files, options, bytes, error)) << error;
    // The same call that scrambles also descrambles, given the same key and start position 0. It
    // has to come before the header is parsed, since the header is scrambled too.
    ScrambleBytes(DefaultArchiveKey(), 0, bytes.data(), bytes.size());
    EXPECT_TRUE(ParseArchiveHeader(bytes.data(), header));
    table.block = bytes.data() + header.tableOffset;
    table.size = header.tableSize;
    table.version = header.version;
    table.fileTableOffset = header.fileTableOffset;
    table.directoryTableOffset = header.directoryTableOffset;
  }
  // Writes v with its low byte first, so 0x01020304 is stored as 04 03 02 01. The table reads the
  // same buffer and sees the change at once; there is no bounds check.
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

std::set<std::string> Walk(const ArchiveTable& table, bool& whole) {
  std::set<std::string> seen;
  // Takes the walk's own result, which tells whether it got through the whole table.
  whole =
      WalkArchive(table, [&](const std::string& path, const ArchiveEntry&) { seen.insert(path); });
  return seen;
}

TEST(ArchiveTableTest, LookupAndWalk) {
  for (int version = 0; version <= 3; ++version) {
    SCOPED_TRACE(version);
    // The three contents have sizes 1, 2 and 3, so the size alone tells which member a lookup
    // found.
    Unpacked a({{"img/a.png", {1}}, {"img/text/b.png", {2, 2}}, {"se/c.wav", {3, 3, 3}}}, version);
    ArchiveEntry entry;
    ASSERT_TRUE(FindArchiveMember(a.table, {"IMG", "TEXT", "b.PNG"}, entry));
    EXPECT_EQ(entry.size, 2u);
    // A directory is not a member, a name from another folder is not found, and an empty path
    // finds nothing.
    EXPECT_FALSE(FindArchiveMember(a.table, {"img", "text"}, entry));
    EXPECT_FALSE(FindArchiveMember(a.table, {"se", "a.png"}, entry));
    EXPECT_FALSE(FindArchiveMember(a.table, {}, entry));
    bool whole = false;
    EXPECT_EQ(Walk(a.table, whole),
              (std::set<std::string>{"IMG/A.PNG", "IMG/TEXT/B.PNG", "SE/C.WAV"}));
    EXPECT_TRUE(whole);
  }
}

TEST(ArchiveTableTest, WalkEndsOnDirectoryLoop) {
  Unpacked a({{"d/e/a.bin", {1}}});
  // Entries: 0 D (root), 1 E (in D), 2 A.BIN (in E). Point E back at the root record.
  const size_t entrySize = ArchiveEntrySize(a.header.version);
  // Skips one entry to reach entry 1 and overwrites its field at byte 32, which holds the place of
  // E's directory record; 0 is the root's. From now on E contains D, which contains E again.
  a.Set32(a.header.tableOffset + a.header.fileTableOffset + entrySize + 32, 0);
  bool whole = false;
  // A.BIN hung from the record that E no longer points to, so no file can be reached. The main
  // point is that the walk returns at all.
  EXPECT_TRUE(Walk(a.table, whole).empty());
  ArchiveEntry entry;
  // The path goes round the loop twice and ends at the root, which has no a.bin.
  EXPECT_FALSE(FindArchiveMember(a.table, {"d", "e", "d", "e", "a.bin"}, entry));
}

TEST(ArchiveTableTest, WriterRefusesBadNames) {
  // Covers names that differ only in case, a name used both as file and as folder in either order,
  // a ".." component, an empty component and an empty path.
  const std::vector<std::vector<ArchiveInput>> bad = {
      {{"a.txt", {}}, {"A.TXT", {}}},
      {{"a", {}}, {"a/b", {}}},
      {{"a/b", {}}, {"A", {}}},
      {{"../a", {}}},
      {{"a//b", {}}},
      {{"", {}}},
  };
  for (const auto& files : bad) {
    SCOPED_TRACE(files.back().path);
    Bytes out;
    std::string error;
    EXPECT_FALSE(BuildArchive(files, ArchiveOptions{}, out, error));
    EXPECT_FALSE(error.empty());
  }
}

// The format document states the keys; they must be the ones the reader uses.
TEST(ArchiveKeyTest, DocumentedKeysMatch) {
  std::ifstream doc(KESSARIA_SOURCE_DIR "/docs/archive-format.md");
  ASSERT_TRUE(doc);
  // Two lower-case digits a byte with one space between, so bytes 0x0A 0xFF become "0a ff". The
  // document's line must have exactly this form.
  auto hex = [](const ArchiveKey& key) {
    std::ostringstream out;
    for (size_t i = 0; i < key.size(); ++i) {
      static const char* digits = "0123456789abcdef";
      out << (i ? " " : "") << digits[key[i] >> 4] << digits[key[i] & 15];
    }
    return out.str();
  };
  // Whole lines are looked up, so a key line with anything before or after it in the document does
  // not count.
  std::set<std::string> lines;
  for (std::string line; std::getline(doc, line);) lines.insert(line);
  EXPECT_TRUE(lines.count("default key: " + hex(DefaultArchiveKey())));
  EXPECT_TRUE(lines.count("fallback key: " + hex(FallbackArchiveKey())));
  const ArchiveKey fallback = FallbackArchiveKey();
  // The fallback key is one byte value repeated over its whole length.
  for (uint8_t b : fallback) EXPECT_EQ(b, fallback[0]);
  EXPECT_NE(DefaultArchiveKey(), fallback);
}

}  // namespace
