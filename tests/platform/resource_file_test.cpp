// Opening files through archives: the candidate search, the remembered folder, members read
// straight or decoded, the 512 limits, and damaged archives that must fail cleanly.
#include "platform/resource_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_key.h"
#include "archive/archive_table.h"
#include "archive/archive_writer.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Compressible bytes of a given size, so that versions 2 and 3 store them compressed.
Bytes Pattern(size_t n, uint8_t seed) {
  // Each value fills seven neighbouring bytes and the values stay in 0 to 22. With seed 2, bytes 0
  // to 6 are 2, bytes 7 to 13 are 3, and the sequence repeats after 7 * 23 = 161 bytes.
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((i / 7 + seed) % 23);
  return out;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  // A bare name such as "res.rsf" has an empty parent path, so there is no folder to create for
  // it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The stream truncates an existing file, so rewriting "res.rsf" with a shorter archive leaves no
  // old tail. Its destructor flushes and closes the file before the caller opens it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A failed build is recorded as a non-fatal failure, so the calling test still runs on with
// whatever bytes came out.
Bytes Build(const std::vector<ArchiveInput>& files, int version = 3, bool compress = true,
            ArchiveKey key = DefaultArchiveKey()) {
  ArchiveOptions options;
  options.version = version;
  options.compress = compress;
  options.key = key;
  Bytes out;
  std::string error;
  EXPECT_TRUE(BuildArchive(files, options, out, error)) << error;
  return out;
}

// The optional keeps a failed read (nullopt) apart from a file that was read and is empty (an
// engaged, empty Bytes).
std::optional<Bytes> ReadAll(const char* path) {
  Bytes out;
  if (!FileReadAll(path, out, kMaxResourceSize)) return std::nullopt;
  return out;
}

// The archive switch and the extension live outside the fixture object, so SetUp sets both for
// each test. TearDown closes the handles a test left open and switches archives off; it runs
// before dir_ is destroyed, so no file is still open when the work folder goes.
class ArchiveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseArchives(1);
    SetArchiveExtension("rsf");
  }
  void TearDown() override {
    CloseAllFiles();
    UseArchives(0);
  }
  WorkFolder dir_{"kessaria_archive_"};
};

// With archives switched on but no archive on disk, the search must end at the plain file and give
// the same bytes as with archives off.
TEST_F(ArchiveFilesTest, PlainFileWithoutArchive) {
  WriteFile("res/img/title_bg.png", Text("plain"));
  EXPECT_EQ(ReadAll("res/img/title_bg.png"), Text("plain"));
  UseArchives(0);
  EXPECT_EQ(ReadAll("res/img/title_bg.png"), Text("plain"));
  EXPECT_FALSE(ReadAll("res/img/missing.png"));
}

TEST_F(ArchiveFilesTest, ArchiveServesEveryFileAndMissingMemberFails) {
  WriteFile("res/img/title_bg.png", Text("plain title"));
  WriteFile("res/se/missing.wav", Text("plain only"));
  const Bytes music = Pattern(5000, 3);
  // The archive sits beside the folder it stands for, and its member names are relative to that
  // folder: "res/bgm/bgm.mp3" is looked up in res.rsf as "bgm/bgm.mp3".
  WriteFile("res.rsf", Build({{"img/title_bg.png", Text("archived title")},
                              {"bgm/bgm.mp3", music},
                              {"se/bound.wav", Text("bound")}}));
  EXPECT_EQ(ReadAll("res/img/title_bg.png"), Text("archived title"));
  EXPECT_EQ(ReadAll("res/bgm/bgm.mp3"), music);
  // The path must be reduced to "res/se/bound.wav" before the lookup, since neither a "." nor an
  // "x" folder exists in the archive or on disk.
  EXPECT_EQ(ReadAll("./res/x/../se/bound.wav"), Text("bound"));
  EXPECT_FALSE(ReadAll("res/se/missing.wav"));  // no fallback to the plain file
  // Files outside the archived folder are still plain.
  WriteFile("other.txt", Text("other"));
  EXPECT_EQ(ReadAll("other.txt"), Text("other"));
  // With archives off the plain file is read again.
  UseArchives(0);
  EXPECT_EQ(ReadAll("res/img/title_bg.png"), Text("plain title"));
}

TEST_F(ArchiveFilesTest, ExtensionSettingNamesTheCandidates) {
  WriteFile("res.dat", Build({{"a.txt", Text("dat")}}));
  WriteFile("res/a.txt", Text("plain"));
  EXPECT_EQ(ReadAll("res/a.txt"), Text("plain"));  // "rsf" finds nothing
  // The path was just read as a plain file; the new extension must take effect on the next open of
  // that same path.
  SetArchiveExtension("dat");
  EXPECT_EQ(ReadAll("res/a.txt"), Text("dat"));
}

TEST_F(ArchiveFilesTest, WrongMagicPassedOverForDeeperArchive) {
  Bytes bad = Build({{"img/a.png", Text("outer")}});
  // Changing the first scrambled byte also changes the byte it descrambles to, so the header no
  // longer starts as an archive must.
  bad[0] ^= 0xFF;
  WriteFile("res.rsf", bad);
  // For the deeper candidate the member name starts below "img", so it is "a.png" here and not
  // "img/a.png".
  WriteFile("res/img.rsf", Build({{"a.png", Text("inner")}}));
  WriteFile("res/se/b.wav", Text("plain se"));
  EXPECT_EQ(ReadAll("res/img/a.png"), Text("inner"));
  // There is no res/se.rsf, so once res.rsf is passed over nothing but the plain file is left.
  EXPECT_EQ(ReadAll("res/se/b.wav"), Text("plain se"));
}

TEST_F(ArchiveFilesTest, MemberNamesIgnoreCase) {
  WriteFile("res.rsf", Build({{"img/title_bg.png", Text("title")}}));
  // This open also makes "res" the remembered folder. It has to come first: the "RES" path below
  // relies on that folder, because on a case-sensitive file system no RES.rsf would be found.
  EXPECT_EQ(ReadAll("res/IMG/Title_BG.png"), Text("title"));
  // The remembered folder is compared without regard to case as well.
  EXPECT_EQ(ReadAll("RES/img/TITLE_BG.PNG"), Text("title"));
}

TEST_F(ArchiveFilesTest, DirectoryIsNoMember) {
  WriteFile("res.rsf", Build({{"img/a.png", Text("a")}, {"img/text/b.png", Text("b")}}));
  // The archive stands for all of "res", so a failed lookup is final. The four failing paths are a
  // folder, a nested folder, an unknown folder, and a file used as if it were a folder.
  EXPECT_FALSE(ReadAll("res/img"));
  EXPECT_FALSE(ReadAll("res/img/text"));
  EXPECT_FALSE(ReadAll("res/nothere/a.png"));
  EXPECT_FALSE(ReadAll("res/img/a.png/b.png"));
  EXPECT_EQ(ReadAll("res/img/text/b.png"), Text("b"));
}

TEST_F(ArchiveFilesTest, Version4IsNoArchive) {
  Bytes archive = Build({{"a.txt", Text("archived")}});
  const ArchiveKey key = DefaultArchiveKey();
  // The version is byte 2 of the header and scrambling is an xor with the key, so storing 4 ^
  // key[2] makes the reader see (4 ^ key[2]) ^ key[2] = 4. The other bytes stay as built.
  archive[2] = static_cast<uint8_t>(4 ^ key[2]);
  WriteFile("res.rsf", archive);
  WriteFile("res/a.txt", Text("plain"));
  EXPECT_EQ(ReadAll("res/a.txt"), Text("plain"));
}

TEST_F(ArchiveFilesTest, FallbackKeyOpensTheArchive) {
  WriteFile("res.rsf", Build({{"a.txt", Pattern(3000, 1)}}, 3, true, FallbackArchiveKey()));
  EXPECT_EQ(ReadAll("res/a.txt"), Pattern(3000, 1));
  // An archive built with a third key is not recognised, so "pak/a.txt" comes from the plain file.
  ArchiveKey other;
  other.fill(0x11);
  WriteFile("pak.rsf", Build({{"a.txt", Text("x")}}, 3, true, other));
  WriteFile("pak/a.txt", Text("plain"));
  EXPECT_EQ(ReadAll("pak/a.txt"), Text("plain"));
}

TEST_F(ArchiveFilesTest, EveryVersionRoundTrips) {
  // The sizes cover an empty member, a text of a few bytes, and 70000 bytes, which no longer fits
  // in 16 bits.
  std::vector<ArchiveInput> files = {{"img/title_bg.png", Pattern(20000, 5)},
                                     {"img/text/how.png", Text("how to play")},
                                     {"se/empty.wav", {}},
                                     {"bgm/bgm.mp3", Pattern(70000, 9)}};
  for (int version = 0; version <= 3; ++version) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (compress ? " compressed" : ""));
      // Every combination gets its own folder, such as "v2c" and "v2s", so an archive still held
      // from an earlier pass cannot answer for the current one.
      const std::string folder = "v" + std::to_string(version) + (compress ? "c" : "s");
      WriteFile(folder + ".rsf", Build(files, version, compress));
      for (const ArchiveInput& f : files) {
        // For the empty member this passes only if the read succeeds with no bytes; a failed read
        // gives nullopt, which differs from an empty Bytes.
        EXPECT_EQ(ReadAll((folder + "/" + f.path).c_str()), f.data) << f.path;
      }
    }
  }
}

// Reads and seeks within one member, straight or decoded.
TEST_F(ArchiveFilesTest, ReadEndFlagAndSeek) {
  const Bytes data = Pattern(1000, 7);
  for (int version : {1, 3}) {
    SCOPED_TRACE(version);
    const std::string folder = "s" + std::to_string(version);
    WriteFile(folder + ".rsf", Build({{"m.bin", data}}, version));
    int f = FileOpen((folder + "/m.bin").c_str());
    ASSERT_GE(f, 0);
    uint8_t buf[600];
    // The member has 1000 bytes, so this read leaves 400 for the next one.
    EXPECT_EQ(FileRead(f, buf, 600), 600);
    EXPECT_EQ(Bytes(buf, buf + 600), Bytes(data.begin(), data.begin() + 600));
    EXPECT_EQ(FileEof(f), 0);
    EXPECT_EQ(FileRead(f, buf, 600), 400);  // cut to what is left
    // Unlike feof after a short fread, the end flag stays clear here although the position is
    // already 1000. Only the next read, which gets nothing, sets it.
    EXPECT_EQ(FileEof(f), 0);
    EXPECT_EQ(FileRead(f, buf, 600), 0);
    EXPECT_EQ(FileEof(f), 1);
    EXPECT_EQ(FileTell(f), 1000);

    // Origin 2 counts from the end, 1000 - 10 = 990, and a successful seek clears the end flag.
    EXPECT_EQ(FileSeek(f, -10, 2), 0);
    EXPECT_EQ(FileEof(f), 0);
    EXPECT_EQ(FileTell(f), 990);
    EXPECT_EQ(FileRead(f, buf, 100), 10);
    EXPECT_EQ(buf[0], data[990]);
    // Origin 1 counts from the current position, which is 1000 after the ten bytes just read; 1000
    // - 5000 is below zero and becomes 0.
    EXPECT_EQ(FileSeek(f, -5000, 1), 0);  // clamped at the start
    EXPECT_EQ(FileTell(f), 0);
    EXPECT_EQ(FileSeek(f, 1 << 30, 0), 0);  // clamped at the end
    EXPECT_EQ(FileTell(f), 1000);
    EXPECT_EQ(FileSeek(f, INT64_MIN, 1), 0);
    EXPECT_EQ(FileTell(f), 0);
    // Adding INT64_MAX to the size of 1000 would overflow a signed 64-bit sum, so the clamp has to
    // work without forming it.
    EXPECT_EQ(FileSeek(f, INT64_MAX, 2), 0);
    EXPECT_EQ(FileTell(f), 1000);
    // Only origins 0, 1 and 2 exist; another value is refused with -1 rather than clamped.
    EXPECT_EQ(FileSeek(f, 0, 3), -1);
    // After the extreme seeks an ordinary one must still land on the right byte: data[123] is (17
    // + 7) % 23 = 1.
    EXPECT_EQ(FileSeek(f, 123, 0), 0);
    EXPECT_EQ(FileRead(f, buf, 1), 1);
    EXPECT_EQ(buf[0], data[123]);
    EXPECT_EQ(FileClose(f), 0);
    // A handle that is already closed is refused: closing it again gives -1, and reading from it
    // gives 0 bytes.
    EXPECT_EQ(FileClose(f), -1);
    EXPECT_EQ(FileRead(f, buf, 1), 0);
  }
}

TEST_F(ArchiveFilesTest, OpenFileLimit) {
  WriteFile("res.rsf", Build({{"a.txt", Text("a")}}));
  WriteFile("plain.txt", Text("p"));
  std::vector<int> open;
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    // Plain files and archive members alternate to show that both kinds draw on one shared limit.
    int f = FileOpen(i % 2 ? "res/a.txt" : "plain.txt");
    ASSERT_GE(f, 0) << i;
    open.push_back(f);
  }
  EXPECT_EQ(FileOpen("res/a.txt"), -1);
  EXPECT_EQ(FileOpen("plain.txt"), -1);
  // Handle 1 is an archive member, since odd turns opened "res/a.txt". Closing it makes room for
  // exactly the open that follows.
  FileClose(open[1]);
  EXPECT_GE(FileOpen("res/a.txt"), 0);
}

// 512 archives in use by 512 open members; once one is closed, a new archive takes the place
// of the unused one and the others stay readable.
TEST_F(ArchiveFilesTest, OpenArchiveLimit) {
  const int kArchives = 512;
  // The loop runs to kArchives inclusive and makes 513 archives, p0 to p512, one more than are
  // opened at first. Each member holds its archive's number, so the bytes read show which archive
  // served them.
  for (int i = 0; i <= kArchives; ++i) {
    WriteFile("p" + std::to_string(i) + ".rsf", Build({{"m.txt", Text(std::to_string(i))}}));
  }
  std::vector<int> open;
  for (int i = 0; i < kArchives; ++i) {
    int f = FileOpen(("p" + std::to_string(i) + "/m.txt").c_str());
    ASSERT_GE(f, 0) << i;
    open.push_back(f);
  }
  // This frees a file handle and also leaves p7 as the one archive without an open member, so p512
  // can only take its place.
  FileClose(open[7]);
  int f = FileOpen(("p" + std::to_string(kArchives) + "/m.txt").c_str());
  ASSERT_GE(f, 0);
  uint8_t buf[8];
  EXPECT_EQ(FileRead(f, buf, 8), 3);
  EXPECT_EQ(std::string(buf, buf + 3), "512");
  // Archive p300 still has an open member and must have survived the replacement.
  EXPECT_EQ(FileRead(open[300], buf, 8), 3);
  EXPECT_EQ(std::string(buf, buf + 3), "300");
  // The closed archive opens again (another unused archive is closed for it).
  FileClose(open[8]);
  f = FileOpen("p7/m.txt");
  ASSERT_GE(f, 0);
  EXPECT_EQ(FileRead(f, buf, 8), 1);
  EXPECT_EQ(buf[0], '7');
}

// The stored form of a code byte m: values from the escape up are stored one higher.
uint8_t StoredCode(uint8_t m, uint8_t escape) {
  return static_cast<uint8_t>(m >= escape ? m + 1 : m);
}

// A descrambled archive whose fields a test changes before it is written out.
struct Damaged {
  Bytes bytes;
  ArchiveHeader header;

  explicit Damaged(Bytes scrambled) : bytes(std::move(scrambled)) {
    // Scrambling is its own inverse: the same call descrambles here and scrambles again in
    // Scrambled().
    ScrambleBytes(DefaultArchiveKey(), 0, bytes.data(), bytes.size());
    // The header is parsed once, from the intact bytes. Set32 changes only the bytes, so Entry,
    // Directory and Data keep using the original layout offsets even after a case has damaged the
    // header fields.
    ParseArchiveHeader(bytes.data(), header);
  }
  uint32_t Get32(size_t at) const {
    // The bytes are little-endian. The top one is widened to uint32_t first, because a byte of
    // 0x80 or more shifted by 24 would not fit in an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  }
  void Set32(size_t at, uint32_t v) {
    // The lowest byte goes first: 4001 is 0x0FA1 and is written as A1 0F 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // File offset of the n-th file table entry.
  size_t Entry(size_t n) const {
    return header.tableOffset + header.fileTableOffset + n * ArchiveEntrySize(header.version);
  }
  // File offset of the n-th directory record.
  size_t Directory(size_t n) const {
    return header.tableOffset + header.directoryTableOffset + n * kDirectoryRecordSize;
  }
  // File offset of the first member's data.
  size_t Data(size_t entry) const { return header.dataStart + Get32(Entry(entry) + 32); }
  // Replaces the first member's compressed codes.
  void SetCodes(size_t entry, const Bytes& codes) {
    // A compressed member starts with nine bytes: the decoded size at 0, the whole size at 4 and
    // the escape byte at 8, with the codes from 9 on. The copy overwrites in place without growing
    // the file, so the new codes must be no longer than the old. The entry's stored size is left
    // alone and may exceed the new whole size.
    size_t at = Data(entry);
    Set32(at + 4, static_cast<uint32_t>(9 + codes.size()));
    std::copy(codes.begin(), codes.end(), bytes.begin() + static_cast<long>(at + 9));
  }
  Bytes Scrambled() const {
    Bytes out = bytes;
    ScrambleBytes(DefaultArchiveKey(), 0, out.data(), out.size());
    return out;
  }
};

// What opening res/a.bin gives after the damage.
enum class Outcome { kNoArchive, kMemberFails };

struct DamageCase {
  const char* name;
  std::function<void(Damaged&)> damage;
  // kNoArchive means the damage is found on opening the archive, so the plain file is read.
  // kMemberFails means the archive is accepted and the open or read of the member fails, with no
  // fallback.
  Outcome outcome;
};

TEST_F(ArchiveFilesTest, DamagedArchivesFailCleanly) {
  // One compressed member at the root: entry 0, compressed data at the data start.
  const Bytes member = Pattern(4000, 2);
  const Bytes valid = Build({{"a.bin", member}});
  const std::vector<DamageCase> cases = {
      {"truncated header", [](Damaged& d) { d.bytes.resize(20); }, Outcome::kNoArchive},
      {"table block past the end", [](Damaged& d) { d.Set32(4, d.header.tableSize + 1); },
       Outcome::kNoArchive},
      {"table offset past the end", [](Damaged& d) { d.Set32(12, 0xFFFFFFF0u); },
       Outcome::kNoArchive},
      {"file table outside the block", [](Damaged& d) { d.Set32(16, d.header.tableSize + 4); },
       Outcome::kNoArchive},
      {"directory table outside the block", [](Damaged& d) { d.Set32(20, 0xFFFFFFFFu); },
       Outcome::kNoArchive},
      {"file cut inside the table", [](Damaged& d) { d.bytes.pop_back(); }, Outcome::kNoArchive},
      {"name offset out of range", [](Damaged& d) { d.Set32(d.Entry(0), d.header.tableSize - 2); },
       Outcome::kMemberFails},
      {"name words out of range", [](Damaged& d) { d.Set32(d.header.tableOffset, 0x0000FFFFu); },
       Outcome::kMemberFails},
      {"directory entry count too large",
       [](Damaged& d) { d.Set32(d.Directory(0) + 8, 0x7FFFFFFFu); }, Outcome::kMemberFails},
      {"directory first entry out of range",
       [](Damaged& d) { d.Set32(d.Directory(0) + 12, 0xFFFFFFF0u); }, Outcome::kMemberFails},
      {"stored size past the end of the file",
       [](Damaged& d) { d.Set32(d.Entry(0) + 40, 0x7FFFFFFFu); }, Outcome::kMemberFails},
      {"stored size below the compressed header", [](Damaged& d) { d.Set32(d.Entry(0) + 40, 5); },
       Outcome::kMemberFails},
      {"data address past the end", [](Damaged& d) { d.Set32(d.Entry(0) + 32, 0xFFFFFF00u); },
       Outcome::kMemberFails},
      {"whole size larger than stored",
       [](Damaged& d) { d.Set32(d.Data(0) + 4, d.Get32(d.Entry(0) + 40) + 1); },
       Outcome::kMemberFails},
      {"decoded size lies", [](Damaged& d) { d.Set32(d.Data(0), 4001); }, Outcome::kMemberFails},
      {"both sizes one too large",
       [](Damaged& d) {
         // The member's own header and its table entry now agree on 4001, so comparing them finds
         // nothing; only decoding shows that the codes yield 4000 bytes.
         d.Set32(d.Data(0), 4001);
         d.Set32(d.Entry(0) + 36, 4001);
       },
       Outcome::kMemberFails},
      {"both sizes far beyond what the codes can give",
       [](Damaged& d) {
         d.Set32(d.Data(0), 0x3FFFFFFFu);
         d.Set32(d.Entry(0) + 36, 0x3FFFFFFFu);
       },
       Outcome::kMemberFails},
      {"distance before the start",
       [](Damaged& d) {
         uint8_t e = d.bytes[d.Data(0) + 8];
         // One literal, then 4 bytes from 2 back.
         d.SetCodes(0, {static_cast<uint8_t>(e ^ 1), e, StoredCode(0, e), 1});
       },
       Outcome::kMemberFails},
      {"distance width code 3",
       [](Damaged& d) {
         uint8_t e = d.bytes[d.Data(0) + 8];
         // The zero bytes keep input available after the code, so that the width code itself is
         // what gets refused and not a lack of bytes.
         d.SetCodes(0, {static_cast<uint8_t>(e ^ 1), e, StoredCode(3, e), 0, 0, 0, 0});
       },
       Outcome::kMemberFails},
      {"codes end inside a code",
       [](Damaged& d) {
         uint8_t e = d.bytes[d.Data(0) + 8];
         // The whole size becomes 9 + 2 = 11, so the codes stop right after the escape, although
         // older code bytes still follow in the file.
         d.SetCodes(0, {static_cast<uint8_t>(e ^ 1), e});
       },
       Outcome::kMemberFails},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the valid archive, so damage does not add up.
    Damaged d(valid);
    ASSERT_EQ(d.header.version, 3);
    ASSERT_NE(d.Get32(d.Entry(0) + 40), kStoredAsIs);  // compressed as the cases assume
    c.damage(d);
    WriteFile("res.rsf", d.Scrambled());
    // The plain file lies beside the archive in all cases: it must be read when the archive is
    // refused, and must not be read when only the member is damaged.
    WriteFile("res/a.bin", Text("plain"));
    std::optional<Bytes> got = ReadAll("res/a.bin");
    if (c.outcome == Outcome::kNoArchive) {
      EXPECT_EQ(got, Text("plain"));
    } else {
      EXPECT_FALSE(got);
    }
    CloseAllFiles();  // forget the archive and the remembered folder
  }
}

// A directory entry that points back at the root: deep paths end without a hang.
TEST_F(ArchiveFilesTest, DirectoryLoopEnds) {
  Damaged d(Build({{"d/a.bin", Text("a")}}));
  // Root record 0 holds D; D's entry points back at the root record.
  d.Set32(d.Entry(0) + 32, 0);
  WriteFile("res.rsf", d.Scrambled());
  // Each "d" leads back to the root, so the walk ends when the path runs out of parts; the root
  // holds no "a.bin", so both opens fail.
  EXPECT_FALSE(ReadAll("res/d/d/d/d/d/d/a.bin"));
  EXPECT_FALSE(ReadAll("res/d/a.bin"));
}

}  // namespace
