// INI files read and written with the semantics of the Windows profile calls.
//
// A line whose first non-blank character is '[' starts a section named by the text up to ']'.
// In a section, a line with '=' holds a key (the text before '=') and its value (the text
// after it); names and values are trimmed of blanks, names compare without regard to ASCII
// case, and the first section and the first key of a name count. Any other line (comments,
// blank lines, text) is kept as it is and otherwise ignored.
#include "settings/ini_file.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "files/file_system.h"
#include "files/safe_file.h"
#include "files/whole_file.h"

namespace {

// One line of the file: [begin, contentEnd) is its text, [contentEnd, end) its line break.
struct Line {
  size_t begin;
  size_t contentEnd;
  size_t end;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t newline = text.find('\n', begin);
    size_t end = newline == std::string::npos ? text.size() : newline + 1;
    size_t contentEnd = newline == std::string::npos ? text.size() : newline;
    if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
    lines.push_back({begin, contentEnd, end});
    begin = end;
  }
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The text of a line, without a UTF-8 byte order mark at the start of the file.
std::string_view LineText(const std::string& text, const Line& line) {
  std::string_view s(text.data() + line.begin, line.contentEnd - line.begin);
  if (line.begin == 0 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// The section name if the line starts a section.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view s = Trim(line);
  if (s.empty() || s.front() != '[') return std::nullopt;
  s.remove_prefix(1);
  size_t close = s.find(']');
  if (close != std::string_view::npos) s = s.substr(0, close);
  return Trim(s);
}

// Where a key and its value sit in the file.
struct KeyPlace {
  size_t line;        // index into the lines
  size_t valueBegin;  // offset in the file of the first character after '=' and its blanks
};

// Where the section and the key are: section is the index of the header line (or none), key
// the key's line (or none), and last the last non-blank line of the section.
struct Lookup {
  std::optional<size_t> section;
  std::optional<KeyPlace> key;
  size_t last = 0;
};

Lookup Find(const std::string& text, const std::vector<Line>& lines, const std::string& section,
            const std::string& key) {
  Lookup found;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view s = LineText(text, lines[i]);
    if (std::optional<std::string_view> name = SectionName(s)) {
      if (found.section) break;  // the end of the section we looked in
      if (SameName(*name, section)) found.section = found.last = i;
      continue;
    }
    if (!found.section) continue;
    if (!Trim(s).empty()) found.last = i;
    if (found.key) continue;
    size_t equals = s.find('=');
    if (equals == std::string_view::npos || !SameName(Trim(s.substr(0, equals)), key)) continue;
    size_t valueBegin = equals + 1;
    while (valueBegin < s.size() && IsBlank(s[valueBegin])) ++valueBegin;
    found.key = KeyPlace{i, static_cast<size_t>(s.data() - text.data()) + valueBegin};
  }
  return found;
}

// The value of a key: trimmed, and without one pair of matching quotes around it.
std::string_view ValueText(const std::string& text, const Line& line, size_t valueBegin) {
  std::string_view value =
      Trim(std::string_view(text).substr(valueBegin, line.contentEnd - valueBegin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// A value as the Windows reader takes it: an optional sign, then the leading decimal digits;
// text after them is ignored, no digits read as 0 (so "0x1F" is 0 and "12abc" is 12), and a
// number too large for 32 bits wraps around modulo 2^32.
int32_t LeadingDecimal(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  uint32_t magnitude = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// The file's own line break (that of its first line); a new file gets the system's.
std::string LineBreakOf(const std::string& text) {
  size_t newline = text.find('\n');
  if (newline != std::string::npos) return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
  return SystemLineBreak();
}

// The text with value stored under key in section: an existing key's value replaced in place, a
// missing key at the end of its section, a missing section at the end.
std::string WithValue(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
  const std::vector<Line> lines = SplitLines(text);
  const std::string lineBreak = LineBreakOf(text);
  const Lookup found = Find(text, lines, section, key);
  if (found.key) {
    // Keep everything up to the old value and the line break after it.
    const Line& line = lines[found.key->line];
    return text.substr(0, found.key->valueBegin) + value + text.substr(line.contentEnd);
  }
  if (found.section) {
    // After the section's last non-blank line, so blank lines before the next section stay.
    const Line& line = lines[found.last];
    const bool hasBreak = line.end > line.contentEnd;
    return text.substr(0, line.end) + (hasBreak ? "" : lineBreak) + key + "=" + value + lineBreak +
           text.substr(line.end);
  }
  std::string updated = text;
  if (!updated.empty() && updated.back() != '\n') updated += lineBreak;
  return updated + "[" + section + "]" + lineBreak + key + "=" + value + lineBreak;
}

}  // namespace

int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int def) {
  std::string text;
  if (ReadWholeFile(path.c_str(), text, kMaxConfigSize) != ReadResult::kOk) return def;
  const std::vector<Line> lines = SplitLines(text);
  const Lookup found = Find(text, lines, section, key);
  if (!found.key) return def;
  std::string_view value = ValueText(text, lines[found.key->line], found.key->valueBegin);
  // An empty value reads as the default, as a missing key does.
  if (value.empty()) return def;
  return LeadingDecimal(value);
}

std::optional<std::string> IniReadString(const std::string& path, const std::string& section,
                                         const std::string& key) {
  std::string text;
  if (ReadWholeFile(path.c_str(), text, kMaxConfigSize) != ReadResult::kOk) return std::nullopt;
  const std::vector<Line> lines = SplitLines(text);
  const Lookup found = Find(text, lines, section, key);
  if (!found.key) return std::nullopt;
  return std::string(ValueText(text, lines[found.key->line], found.key->valueBegin));
}

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
  return IniWriteStrings(path, section, {{key, value}});
}

bool IniWriteStrings(const std::string& path, const std::string& section,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text;
  // Only a missing file is made anew: one that cannot be read, is no regular file or is over
  // its cap stays exactly as it is.
  const ReadResult read = ReadWholeFile(path.c_str(), text, kMaxConfigSize);
  if (read != ReadResult::kOk && read != ReadResult::kMissing) return false;
  for (const auto& [key, value] : values) text = WithValue(text, section, key, value);

  const std::vector<uint8_t> bytes(text.begin(), text.end());
  if (CanReplaceFile(path)) return ReplaceFileSafely(path, bytes);
  // A folder that takes no new file: the whole new content over the old, if the file is writable.
  if (CanWriteFileInPlace(path)) return WriteFileInPlace(path, bytes, true);
  return false;
}
