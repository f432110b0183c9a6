// Path components for the archive search; bytes outside ASCII are kept as they are, so UTF-8
// names pass through unchanged.
#include "archive/archive_path.h"

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Appends the components of text; ".." never removes the first floor components.
void AppendComponents(std::string_view text, std::vector<std::string>& out, size_t floor = 0) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && !IsSeparator(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    if (part == "..") {
      if (out.size() > floor) out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.emplace_back(part);
    }
    i = j + 1;
  }
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// "C:" and the like: a drive, which starts a full Windows path.
bool IsDrive(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' && Upper(text[0]) >= 'A' && Upper(text[0]) <= 'Z';
}

}  // namespace

std::vector<std::string> FullPathComponents(std::string_view cwd, std::string_view path) {
  std::vector<std::string> out;
  if (IsDrive(path)) {
    // "C:\game\x" is full; "C:x" is taken from that drive's root.
    out.emplace_back(path.substr(0, 2));
    path.remove_prefix(2);
  } else if (!path.empty() && IsSeparator(path.front())) {
    // "\x" starts at the root of the current drive, if the current folder has one.
    if (IsDrive(cwd)) out.emplace_back(cwd.substr(0, 2));
  } else {
    AppendComponents(cwd, out);
  }
  // ".." never climbs above the drive.
  AppendComponents(path, out, RootComponents(out));
  return out;
}

std::string JoinPath(const std::vector<std::string>& components, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < components.size(); ++i) {
    if (i > 0 || !IsDrive(components[i])) out += '/';
    out += components[i];
  }
  return out.empty() ? "/" : out;
}

size_t RootComponents(const std::vector<std::string>& components) {
  return !components.empty() && IsDrive(components.front()) ? 1 : 0;
}

bool StartsWithFolder(const std::vector<std::string>& path,
                      const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (!SameIgnoringCase(path[i], prefix[i])) return false;
  }
  return true;
}
