// A player's name on the board: 1 to 20 characters of UTF-8 after trimming, no control characters.
#pragma once
#include <string>
#include <string_view>

// The most characters (code points) of a name.
constexpr size_t kBoardNameMaxChars = 20;

// Trims white space from both ends of raw and checks what is left. true with the trimmed name
// in name; false with a one-line reason in error.
bool CheckBoardName(std::string_view raw, std::string& name, std::string& error);
