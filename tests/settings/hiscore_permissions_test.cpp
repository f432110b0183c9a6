// hisc.sav saves under permission bits (Linux): read-only files and folders, files written in
// place, each save run without root's rights.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "settings/hiscore.h"
#include "support/hiscore_fixture.h"
#include "support/unprivileged.h"

namespace {

using namespace hiscore_test;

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

}  // namespace
