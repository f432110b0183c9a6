// hisc.sav: what loads, what is reported and deleted, what a save leaves on disk.
#include "settings/hiscore.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/safe_file.h"
#include "gtest/gtest.h"
#include "platform/scripted.h"
#include "support/hiscore_fixture.h"
#include "support/scene_fixture.h"
#include "support/test_env.h"

namespace {

using namespace hiscore_test;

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

// Saves where every file and folder may be written (the permission cases are Linux-only, in
// hiscore_permissions_test.cpp).
struct PlainSaveCase {
  const char* name;
  std::optional<Bytes> before;
  Bytes after;
};

TEST_F(HiscoreTest, SaveWritesTheRecordAndKeepsTheTail) {
  const Bytes old = Bytes("tovrek\0\1\0\0\0\2\0\0\0", 15);
  const Bytes wider = Bytes("tovrekABC\0\x01\0\0\0\x02\0\0\0", 18);
  const PlainSaveCase cases[] = {
      {"new file", std::nullopt, kValid},
      {"tail past the record is kept", old + "TAIL!", kValid + "TAIL!"},
      {"wider form: the first 15 bytes are rewritten, the rest kept", wider,
       kValid + Bytes("\0\0\0", 3)},
  };
  for (const PlainSaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("hisc.sav");
    if (c.before) WriteFile("hisc.sav", *c.before);
    const int32_t record[2] = {1000, 250};
    EXPECT_TRUE(SaveHiscore(record));
    EXPECT_EQ(ReadFile("hisc.sav"), c.after);
    EXPECT_EQ(FilesHere(), std::vector<std::string>{"hisc.sav"});
    EXPECT_TRUE(ScriptLog().empty());
  }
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

// Two copies of the game in one folder load the same file, each raises its own bests, and both
// save at their end, in either order: the file ends with the higher best of each mode.
TEST_F(HiscoreTest, ASaveKeepsTheHigherBestsAnotherCopySavedMeanwhile) {
  struct Case {
    const char* name;
    int32_t first[2];   // the bests of the copy that saves first
    int32_t second[2];  // the bests of the copy that saves last
    Bytes after;
  };
  const Case cases[] = {
      {"the first saves a new best, the second saves what it loaded",
       {1500, 0},
       {1, 0},
       Bytes("tovrek\0\xDC\x05\0\0\0\0\0\0", 15)},
      {"the first has the higher extra best, the second the higher normal one",
       {2, 700},
       {900, 0},
       Bytes("tovrek\0\x84\x03\0\0\xBC\x02\0\0", 15)},
      {"the second has both higher bests", {5, 6}, {1000, 250}, kValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("hisc.sav", Bytes("tovrek\0\1\0\0\0\0\0\0\0", 15));
    int32_t loaded[2] = {0, 0};
    ASSERT_TRUE(LoadHiscore(loaded));  // both copies loaded these bests at their start
    EXPECT_TRUE(SaveHiscore(c.first));
    EXPECT_TRUE(SaveHiscore(c.second));
    EXPECT_EQ(ReadFile("hisc.sav"), c.after);
    EXPECT_TRUE(ScriptLog().empty());
  }
}

// What the temporary file held when the failure struck.
std::optional<Bytes> g_temporaryContent;

bool FailBeforeRename(const fs::path& temporary) {
  g_temporaryContent = ReadFile(temporary);
  return false;
}

TEST_F(HiscoreTest, FailedSaveLeavesTheOldFileWhole) {
  const Bytes old("tovrek\0\x05\0\0\0\x06\0\0\0tail", 19);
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

// Without a display the boxes' words go to standard error: the game's words, and the same in
// English on the line under them.
TEST_F(HiscoreTest, MessagesCarryTheSameWordsInEnglish) {
  DisableScriptedMode();
  SetTestEnv("SDL_VIDEODRIVER", "dummy", true);
  WriteFile("hisc.sav", Bytes());
  testing::internal::CaptureStderr();
  int32_t record[2] = {0, 0};
  EXPECT_FALSE(LoadHiscore(record));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "予期しないファイル形式です。\nhisc.sav is not a save file of this game.\n");

  SetReplaceFileHook(&FailBeforeRename);
  testing::internal::CaptureStderr();
  const int32_t best[2] = {1000, 250};
  EXPECT_FALSE(SaveHiscore(best));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ファイルの保存に失敗しました。\nSaving the file hisc.sav failed.\n");
}

}  // namespace
