// Names: strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), trimmed of the
// white space Unicode names, put in NFC by ICU, then counted and checked character by character.
#include "board/board_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace {

bool Refuse(std::string& error, std::string why) {
  error = std::move(why);
  return false;
}

// The characters of text; false when its bytes are not well-formed UTF-8.
bool Decode(std::string_view text, std::vector<UChar32>& chars) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, text.size(), c);
    if (c < 0) return false;
    chars.push_back(c);
  }
  return true;
}

// Characters that draw nothing: white space and default-ignorable code points (zero-width
// spaces and joiners, the byte order mark, bidirectional controls, variation selectors...).
bool IsInvisible(UChar32 c) {
  return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool IsMark(UChar32 c) {
  return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

std::string CodePoint(UChar32 c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

bool CheckBoardName(std::string_view raw, std::string& name, std::string& error) {
  std::vector<UChar32> chars;
  if (!Decode(raw, chars)) return Refuse(error, "the name is not UTF-8");
  size_t first = 0, last = chars.size();
  while (first < last && u_isUWhiteSpace(chars[first])) ++first;
  while (last > first && u_isUWhiteSpace(chars[last - 1])) --last;
  if (first == last) return Refuse(error, "the name is empty");
  // ICU counts in int32_t; a name that long is far past the limit however it composes.
  if (last - first > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return Refuse(error, "the name is longer than 20 characters");
  }

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text;
  if (U_SUCCESS(status)) {
    text = nfc->normalize(
        icu::UnicodeString::fromUTF32(&chars[first], static_cast<int32_t>(last - first)), status);
  }
  if (U_FAILURE(status)) {
    return Refuse(error, std::string("the name could not be normalised: ") + u_errorName(status));
  }
  chars.clear();
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    chars.push_back(text.char32At(i));
  }

  bool blank = true;
  for (UChar32 c : chars) blank = blank && IsInvisible(c);
  if (blank) return Refuse(error, "the name is blank: it has only spaces and invisible characters");
  if (chars.size() > kBoardNameMaxChars) {
    return Refuse(error, "the name is longer than 20 characters");
  }
  int marks = 0;  // in a row, on the character before them
  for (UChar32 c : chars) {
    if (u_charType(c) == U_CONTROL_CHAR) return Refuse(error, "the name holds a control character");
    if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
      return Refuse(error,
                    "the name holds a bidirectional control character (" + CodePoint(c) + ")");
    }
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      return Refuse(error, "the name holds an invisible character (" + CodePoint(c) + ")");
    }
    marks = IsMark(c) ? marks + 1 : 0;
    if (marks > kBoardNameMaxMarks) {
      return Refuse(error, "the name has more than 2 combining marks on one character");
    }
  }
  name.clear();
  text.toUTF8String(name);
  return true;
}
