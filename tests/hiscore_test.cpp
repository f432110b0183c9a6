// hisc.sav: what loads, what is reported and deleted, what a save leaves on disk.
#include "app/hiscore.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/safe_file.h"
#include "gtest/gtest.h"
#include "platform/scripted.h"
#include "scene_fixture.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

const std::string kFormatMessage = "MessageBox 予期しないファイル形式です。";
const std::string kSaveMessage = "MessageBox ファイルの保存に失敗しました。";

// The file for bests of 1000 and 250.
const Bytes kValid("tovrek\0\xE8\x03\0\0\xFA\0\0\0", 15);

using scene_test::ReadFile;

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesHere() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::others_read;

// A fresh current directory; message boxes are recorded in the script log.
class HiscoreTest : public testing::Test {
 protected:
  void SetUp() override { EnableScriptedMode(ScriptedConfig{}); }
  void TearDown() override {
    SetReplaceFileHook(nullptr);
    DisableScriptedMode();
  }
  scene_test::GameDir dir_{false};
};

struct LoadCase {
  const char* name;
  std::optional<Bytes> file;  // nullopt: no hisc.sav
  bool loaded;
  int32_t normal, extra;  // the record when loaded
  bool reported;          // the unexpected-format message was shown and the file deleted
};

// Test output names the case.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

const LoadCase kLoadCases[] = {
    {"no file", std::nullopt, false, 0, 0, false},
    {"empty file", Bytes(), false, 0, 0, true},
    {"shorter than the magic", Bytes("tovr"), false, 0, 0, true},
    {"magic and 0x00, then only four bytes", Bytes("tovrek\0\1\2\3\4", 11), false, 0, 0, true},
    {"magic with an upper-case first letter", Bytes("Tovrek\0\xE8\x03\0\0\xFA\0\0\0", 15), false, 0,
     0, true},
    {"no 0x00 anywhere", Bytes("tovrek\1\2\3\4\5\6\7\x08\x09"), false, 0, 0, true},
    {"the written form", kValid, true, 1000, 250, false},
    {"wider form: three letters before the 0x00", Bytes("tovrekABC\0\x01\0\0\0\x02\0\0\0", 18),
     true, 1, 2, false},
    {"five extra bytes at the end", kValid + "12345", true, 1000, 250, false},
    {"negative scores are not validated", Bytes("tovrek\0\xFF\xFF\xFF\xFF\0\0\0\x80", 15), true, -1,
     INT32_MIN, false},
};

class LoadTest : public HiscoreTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, LoadsOrReportsAndDeletes) {
  const LoadCase& c = GetParam();
  SCOPED_TRACE(c.name);
  if (c.file) WriteFile("hisc.sav", *c.file);
  int32_t record[2] = {-7, -8};
  EXPECT_EQ(LoadHiscore(record), c.loaded);
  if (c.loaded) {
    EXPECT_EQ(record[0], c.normal);
    EXPECT_EQ(record[1], c.extra);
  } else {
    EXPECT_EQ(record[0], -7);  // untouched
    EXPECT_EQ(record[1], -8);
  }
  EXPECT_EQ(ScriptLog(),
            c.reported ? std::vector<std::string>{kFormatMessage} : std::vector<std::string>{});
  if (c.reported || !c.file) {
    EXPECT_FALSE(fs::exists("hisc.sav"));
  } else {
    EXPECT_EQ(ReadFile("hisc.sav"), c.file);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTest, testing::ValuesIn(kLoadCases));

// Permission bits for the save cases; the save itself runs without root's rights.
constexpr fs::perms kWritable = fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::group_read | fs::perms::group_write |
                                fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kWriteOnly =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms kOpenFolder = fs::perms::all;
constexpr fs::perms kClosedFolder = kReadOnly | fs::perms::group_exec | fs::perms::others_exec;

struct SaveCase {
  const char* name;
  std::optional<Bytes> before;
  fs::perms file;    // of the existing file
  fs::perms folder;  // kClosedFolder: no new file can be made there
  bool saved;
  std::optional<Bytes> after;
};

// Test output names the case.
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

const Bytes kOld = Bytes("tovrek\0\1\0\0\0\2\0\0\0", 15);
const Bytes kWider = Bytes("tovrekABC\0\x01\0\0\0\x02\0\0\0", 18);

const SaveCase kSaveCases[] = {
    {"new file", std::nullopt, kWritable, kOpenFolder, true, kValid},
    {"tail past the record is kept", kOld + "TAIL!", kWritable, kOpenFolder, true,
     kValid + "TAIL!"},
    {"wider form: the first 15 bytes are rewritten, the rest kept", kWider, kWritable, kOpenFolder,
     true, kValid + Bytes("\0\0\0", 3)},
    {"read-only file fails silently", kOld, kReadOnly, kOpenFolder, false, kOld},
    {"read-only folder without a file fails silently", std::nullopt, kWritable, kClosedFolder,
     false, std::nullopt},
    {"read-only folder and file fail silently", kOld, kReadOnly, kClosedFolder, false, kOld},
    {"read-only folder, writable file: the record is written in place, the rest kept", kWider,
     kWritable, kClosedFolder, true, kValid + Bytes("\0\0\0", 3)},
    {"writable file that cannot be read: written in place", kOld + "TAIL!", kWriteOnly, kOpenFolder,
     true, kValid + "TAIL!"},
    {"writable file that cannot be read, read-only folder: written in place", kOld + "TAIL!",
     kWriteOnly, kClosedFolder, true, kValid + "TAIL!"},
};

// Sets the case's permission bits, saves without root's rights and opens everything up
// again: bit 0 of the result is SaveHiscore's result, bit 1 a message shown, -1 no run.
int SaveUnprivileged(const std::optional<Bytes>& before, fs::perms file, fs::perms folder) {
  if (before) {
    WriteFile("hisc.sav", *before);
    fs::permissions("hisc.sav", file);
  }
  fs::permissions(".", folder);
  const int result = test_support::RunUnprivileged([] {
    const int32_t record[2] = {1000, 250};
    const bool saved = SaveHiscore(record);
    return (saved ? 1 : 0) | (ScriptLog().empty() ? 0 : 2);
  });
  fs::permissions(".", fs::perms::owner_all);
  if (before) fs::permissions("hisc.sav", fs::perms::owner_read | fs::perms::owner_write);
  return result;
}

class SaveTest : public HiscoreTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesTheRecord) {
  const SaveCase& c = GetParam();
  SCOPED_TRACE(c.name);
  EXPECT_EQ(SaveUnprivileged(c.before, c.file, c.folder), c.saved ? 1 : 0);  // and no message
  EXPECT_EQ(ReadFile("hisc.sav"), c.after);
  EXPECT_EQ(FilesHere().size(), c.after ? 1u : 0u);  // no temporary file left behind
}

INSTANTIATE_TEST_SUITE_P(Files, SaveTest, testing::ValuesIn(kSaveCases));

bool FailInPlace(const fs::path&) {
  return false;
}

TEST_F(HiscoreTest, FailedWriteInPlaceIsReported) {
  SetReplaceFileHook(&FailInPlace);
  EXPECT_EQ(SaveUnprivileged(kOld + "tail", kWritable, kClosedFolder), 2);
  // What was written stays, as with any failed write over the file itself.
  EXPECT_EQ(ReadFile("hisc.sav"), kValid + "tail");
}

TEST_F(HiscoreTest, SavedScoresLoadAgain) {
  const int32_t saved[2] = {1000, 250};
  ASSERT_TRUE(SaveHiscore(saved));
  EXPECT_EQ(ReadFile("hisc.sav"), kValid);
  int32_t loaded[2] = {0, 0};
  ASSERT_TRUE(LoadHiscore(loaded));
  EXPECT_EQ(loaded[0], 1000);
  EXPECT_EQ(loaded[1], 250);
}

// What the temporary file held when the failure struck.
std::optional<Bytes> g_temporaryContent;

bool FailBeforeRename(const fs::path& temporary) {
  g_temporaryContent = ReadFile(temporary);
  return false;
}

TEST_F(HiscoreTest, FailedSaveLeavesTheOldFileWhole) {
  const Bytes old = Bytes("tovrek\0\x05\0\0\0\x06\0\0\0", 15) + "tail";
  WriteFile("hisc.sav", old);
  SetReplaceFileHook(&FailBeforeRename);
  const int32_t record[2] = {1000, 250};
  EXPECT_FALSE(SaveHiscore(record));
  // The whole new content had been written aside; the old file is untouched, the temporary
  // file gone, and the failure reported.
  EXPECT_EQ(g_temporaryContent, kValid + "tail");
  EXPECT_EQ(ReadFile("hisc.sav"), old);
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"hisc.sav"});
  EXPECT_EQ(ScriptLog(), std::vector<std::string>{kSaveMessage});
}

}  // namespace
