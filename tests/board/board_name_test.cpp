// Names on the board: trimmed, put in NFC, 1 to 20 characters of strict UTF-8; no control,
// bidirectional or invisible characters and no piles of combining marks.
#include "board/board_name.h"

#include <gtest/gtest.h>

namespace {

std::string Times(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

const std::string kAcute = "\xcc\x81", kGrave = "\xcc\x80", kDot = "\xcc\xa3";  // U+0301 0300 0323

TEST(BoardName, TakesTrimmedNamesOfOneToTwentyCharactersInNfc) {
  const std::string twenty = Times(20, "\xe6\x97\xa5");
  const std::string yamada = "\xe5\xb1\xb1\xe7\x94\xb0 \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89";
  const std::string renee =
      "Ren\xc3\xa9"
      "e M\xc3\xbcller";
  const std::string dragonFire = "\xf0\x9f\x90\x89\xf0\x9f\x94\xa5";  // two emoji
  const std::pair<std::string, std::string> good[] = {
      {"a", "a"},
      {"  Ann Lee \t", "Ann Lee"},
      {"\xc2\xa0\xe3\x80\x80zz\xe3\x80\x80", "zz"},  // no-break and ideographic spaces
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {twenty, twenty},                              // twenty characters of three bytes each
      {"\xf0\x9f\x8e\xae x", "\xf0\x9f\x8e\xae x"},  // four-byte characters count once
      {"<script>'\"", "<script>'\""},
      // Already in NFC: kept byte for byte.
      {yamada, yamada},
      {renee, renee},
      {dragonFire, dragonFire},
      // Composed: e + U+0301 is U+00E9, A + U+030A is U+00C5, and marks are put in their order.
      {"Rene" + kAcute, "Ren\xc3\xa9"},
      {"A\xcc\x8a", "\xc3\x85"},
      {"e" + kAcute + kDot, "\xe1\xba\xb9" + kAcute},  // U+1EB9 U+0301
      // Forty characters before composition, twenty after.
      {Times(20, "e" + kAcute), Times(20, "\xc3\xa9")},
      // Two marks on one character; marks on each of several.
      {"x" + kAcute + kGrave, "x" + kAcute + kGrave},
      {"x" + kAcute + kGrave + "q" + kAcute + kGrave,
       "x" + kAcute + kGrave + "q" + kAcute + kGrave},
  };
  for (const auto& [raw, want] : good) {
    SCOPED_TRACE(raw);
    std::string name, error;
    EXPECT_TRUE(CheckBoardName(raw, name, error)) << error;
    EXPECT_EQ(name, want);
  }
}

TEST(BoardName, RefusesEmptyLongControlHiddenPiledAndMalformedNames) {
  const std::pair<std::string, const char*> bad[] = {
      {"", "empty"},
      {" \t\n ", "empty"},
      {"abcdefghijklmnopqrstu", "longer"},
      {Times(21, "e" + kAcute), "longer"},  // twenty-one once composed
      {Times(11, "x" + kAcute), "longer"},  // nothing to compose with: 22
      {std::string("a\0b", 3), "control"},
      {"a\x1b[31mb", "control"},
      {"a\x7f", "control"},
      {"a\xc2\x9b", "control"},  // C1: the one-byte CSI
      {"\xe2\x80\xae"
       "Ann gnirts",
       "bidirectional control character (U+202E)"},
      {"Ann\xe2\x81\xa6x\xe2\x81\xa9", "bidirectional control character (U+2066)"},
      {"Ann\xe2\x80\x8f", "bidirectional control character (U+200F)"},
      {"A\xd8\x9c"
       "b",
       "bidirectional control character (U+061C)"},
      {"An\xe2\x80\x8bn", "invisible character (U+200B)"},
      {"\xef\xbb\xbf"
       "Ann",
       "invisible character (U+FEFF)"},
      {"Ann\xe2\x81\xa0", "invisible character (U+2060)"},
      {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", "invisible character (U+200D)"},
      {"A\xef\xb8\x8f", "invisible character (U+FE0F)"},
      {"Ann\xc2\xad"
       "a",
       "invisible character (U+00AD)"},
      {"x" + kAcute + kGrave + kDot, "combining marks"},
      {kAcute + kGrave + kDot + "x", "combining marks"},  // with nothing under them
      {"\xe2\x80\x8b", "blank"},
      {" \xe2\x80\x8b \xe2\x80\x8b ", "blank"},
      {"\xe2\x80\xae\xef\xbb\xbf\xe3\x80\x80\xe2\x81\xa0", "blank"},
      {"\xe3\x85\xa4\xe3\x85\xa4", "blank"},  // Hangul fillers
      {"a\xc0\xaf", "UTF-8"},                 // overlong
      {"a\xed\xa0\x80", "UTF-8"},             // a surrogate
      {"a\xf4\x90\x80\x80", "UTF-8"},         // past U+10FFFF
      {"a\xe3\x81", "UTF-8"},                 // cut
      {"\x80", "UTF-8"},                      // a lone continuation byte
  };
  for (const auto& [raw, reason] : bad) {
    SCOPED_TRACE(raw);
    std::string name, error;
    EXPECT_FALSE(CheckBoardName(raw, name, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_NE(error.find("name"), std::string::npos) << error;
  }
}

}  // namespace
