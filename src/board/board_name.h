// A player's name on the board: 1 to 20 characters of UTF-8 in Normalization Form C after
// trimming, with nothing in it that hides, reorders or piles up its text.
#pragma once
#include <string>
#include <string_view>

// The most characters (code points, counted after normalisation) of a name.
constexpr size_t kBoardNameMaxChars = 20;
// The most combining marks in a row on one character of a name.
constexpr int kBoardNameMaxMarks = 2;

// Trims white space from both ends of raw, puts what is left in NFC and checks it. true with
// the name to keep in name; false with a one-line reason in error.
bool CheckBoardName(std::string_view raw, std::string& name, std::string& error);
