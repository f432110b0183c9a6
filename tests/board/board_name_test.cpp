// Names on the board: trimmed, 1 to 20 characters of strict UTF-8, no control characters.
#include "board/board_name.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardName, TakesTrimmedNamesOfOneToTwentyCharacters) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\xe6\x97\xa5";
  const std::pair<std::string, std::string> good[] = {
      {"a", "a"},
      {"  Ann Lee \t", "Ann Lee"},
      {"\xc2\xa0\xe3\x80\x80zz\xe3\x80\x80", "zz"},  // no-break and ideographic spaces
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {twenty, twenty},                              // twenty characters of three bytes each
      {"\xf0\x9f\x8e\xae x", "\xf0\x9f\x8e\xae x"},  // four-byte characters count once
      {"<script>'\"", "<script>'\""},
  };
  for (const auto& [raw, want] : good) {
    SCOPED_TRACE(raw);
    std::string name, error;
    EXPECT_TRUE(CheckBoardName(raw, name, error)) << error;
    EXPECT_EQ(name, want);
  }
}

TEST(BoardName, RefusesEmptyLongControlAndMalformedNames) {
  const std::pair<std::string, const char*> bad[] = {
      {"", "empty"},
      {" \t\n ", "empty"},
      {"abcdefghijklmnopqrstu", "longer"},
      {std::string("a\0b", 3), "control"},
      {"a\x1b[31mb", "control"},
      {"a\x7f", "control"},
      {"a\xc2\x9b", "control"},        // C1: the one-byte CSI
      {"a\xc0\xaf", "UTF-8"},          // overlong
      {"a\xed\xa0\x80", "UTF-8"},      // a surrogate
      {"a\xf4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
      {"a\xe3\x81", "UTF-8"},          // cut
      {"\x80", "UTF-8"},               // a lone continuation byte
  };
  for (const auto& [raw, reason] : bad) {
    SCOPED_TRACE(raw);
    std::string name, error;
    EXPECT_FALSE(CheckBoardName(raw, name, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
