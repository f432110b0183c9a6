// Path components for the archive search; bytes outside ASCII are kept as they are, so UTF-8
// names pass through unchanged.
#include "archive/archive_path.h"

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

void AppendComponents(std::string_view text, std::vector<std::string>& out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && !IsSeparator(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    if (part == "..") {
      if (!out.empty()) out.pop_back();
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

}  // namespace

std::vector<std::string> FullPathComponents(std::string_view cwd, std::string_view path) {
  std::vector<std::string> out;
  if (path.empty() || !IsSeparator(path.front())) AppendComponents(cwd, out);
  AppendComponents(path, out);
  return out;
}

std::string JoinPath(const std::vector<std::string>& components, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < components.size(); ++i) {
    out += '/';
    out += components[i];
  }
  return out.empty() ? "/" : out;
}

bool StartsWithFolder(const std::vector<std::string>& path,
                      const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (!SameIgnoringCase(path[i], prefix[i])) return false;
  }
  return true;
}
