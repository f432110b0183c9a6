// Whole-file reads: exact bytes across the read chunks, and a missing file told from a failure.
#include "files/whole_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Writes files into a temporary folder and checks what ReadWholeFile returns and leaves in the
// caller's buffer, for both strings and byte vectors. Buffers start out filled, which shows that a
// read replaces old content and that a missing or oversized file empties it.
class WholeFileTest : public testing::Test {
 protected:
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  TempFolder dir_{"kessaria_whole_file_"};
};

TEST_F(WholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{200003}}) {
    std::string content(size, '\0');
    // The i / 251 term breaks the 256-byte period of i * 7, so blocks 65536 bytes apart differ and
    // a repeated or swapped one would show.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = PathOf("data.bin");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;

    std::string text = "left over";
    EXPECT_EQ(ReadWholeFile(path.c_str(), text, kMaxResourceSize), ReadResult::kOk) << size;
    EXPECT_EQ(text, content) << size;
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(ReadWholeFile(path.c_str(), bytes, kMaxResourceSize), ReadResult::kOk) << size;
    EXPECT_EQ(bytes, std::vector<uint8_t>(content.begin(), content.end())) << size;
  }
}

TEST_F(WholeFileTest, AMissingFileIsToldFromOneThatCannotBeRead) {
  std::string text = "left over";
  EXPECT_EQ(ReadWholeFile(PathOf("missing").c_str(), text, kMaxResourceSize), ReadResult::kMissing);
  EXPECT_EQ(text, "");
  std::vector<uint8_t> bytes{1};
  EXPECT_EQ(ReadWholeFile(PathOf("missing").c_str(), bytes, kMaxResourceSize),
            ReadResult::kMissing);
  EXPECT_TRUE(bytes.empty());
  // A folder opens but cannot be read.
  EXPECT_EQ(ReadWholeFile(dir_.path().string().c_str(), text, kMaxResourceSize),
            ReadResult::kRefused);
}

// The cap is inclusive: 100 bytes are refused at 99 and read at 100. The refusal leaves the text
// empty, not cut to 99 bytes.
TEST_F(WholeFileTest, AFileOverTheCapIsRefusedAndOneAtTheCapIsRead) {
  const std::string path = PathOf("capped.bin");
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  std::string text = "left over";
  EXPECT_EQ(ReadWholeFile(path.c_str(), text, 99), ReadResult::kRefused);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadWholeFile(path.c_str(), text, 100), ReadResult::kOk);
  EXPECT_EQ(text, std::string(100, 'x'));
}

}  // namespace
