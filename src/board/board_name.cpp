// Names: strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), trimmed of the
// white space Unicode names, then counted in characters.
#include "board/board_name.h"

#include <cstdint>
#include <vector>

namespace {

// Decodes one character at text[at]; its length in bytes, or 0 when the bytes are not UTF-8.
size_t DecodeOne(std::string_view text, size_t at, char32_t& out) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  size_t length = 0;
  // least is the smallest value that needs this many bytes; the check after the loop uses it to
  // refuse overlong forms.
  char32_t value = 0, least = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check of its
  // own.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

bool IsWhiteSpace(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// C0, DEL and C1.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

// Decodes all of raw before trimming, so a bad byte anywhere refuses the name. name is written
// only on success.
bool CheckBoardName(std::string_view raw, std::string& name, std::string& error) {
  struct Char {
    char32_t value;
    size_t at, length;
  };
  std::vector<Char> chars;
  for (size_t at = 0; at < raw.size();) {
    char32_t c = 0;
    const size_t length = DecodeOne(raw, at, c);
    if (length == 0) {
      error = "the name is not UTF-8";
      return false;
    }
    chars.push_back({c, at, length});
    at += length;
  }
  // The kept characters are the half-open range [first, last); a name of nothing but white space
  // ends with the two equal.
  size_t first = 0, last = chars.size();
  while (first < last && IsWhiteSpace(chars[first].value)) ++first;
  while (last > first && IsWhiteSpace(chars[last - 1].value)) --last;
  if (first == last) {
    error = "the name is empty";
    return false;
  }
  if (last - first > kBoardNameMaxChars) {
    error = "the name is longer than 20 characters";
    return false;
  }
  // Tabs and newlines at the ends are already trimmed, so only those inside the name are refused
  // here.
  for (size_t i = first; i < last; ++i) {
    if (IsControl(chars[i].value)) {
      error = "the name holds a control character";
      return false;
    }
  }
  // Back from characters to bytes: the end is the last character's offset plus its length, since a
  // character may take up to four bytes.
  const size_t from = chars[first].at;
  name.assign(raw.substr(from, chars[last - 1].at + chars[last - 1].length - from));
  return true;
}
