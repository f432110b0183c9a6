// board-sent.txt: a first line naming the format, one replay name a line, and "end N".
#include "upload/sent_list.h"

#include <sstream>
#include <vector>

#include "files/safe_file.h"
#include "files/whole_file.h"

namespace {

// Reads and writes the list of answered replays as text that can prove itself complete.
// SaveSentList ends it with the number of names, and ReadSentList returns names only if that count
// matches and nothing follows. Both sides rely on IsReplayListName: a line that fails it empties
// the whole result.
constexpr const char* kFirstLine = "kessaria board-sent 1";
constexpr uint64_t kMaxListSize = 4 << 20;

}  // namespace

bool IsReplayListName(const std::string& name) {
  // Five is one character plus .krp, so a.krp is the shortest name.
  if (name.size() < 5 || name.size() > 100) return false;
  if (name.compare(name.size() - 4, 4, ".krp") != 0 || name[0] == '.') return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::set<std::string> ReadSentList(const std::filesystem::path& folder) {
  std::string text;
  if (ReadWholeFile((folder / kSentListName).string().c_str(), text, kMaxListSize) !=
      ReadResult::kOk) {
    return {};
  }
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return {};
  std::set<std::string> names;
  size_t lines = 0;
  while (std::getline(in, line)) {
    if (line.rfind("end ", 0) == 0) {
      const std::string count = line.substr(4);
      // Nine digits fit even a 32-bit unsigned long, so stoul below cannot throw.
      if (count.empty() || count.size() > 9 ||
          count.find_first_not_of("0123456789") != std::string::npos) {
        return {};
      }
      // Nothing may follow the count.
      if (std::stoul(count) != lines || in.peek() != std::char_traits<char>::eof()) return {};
      return names;
    }
    if (!IsReplayListName(line)) return {};
    names.insert(line);
    // Counts lines, not set entries: a name listed twice with "end 1" is refused.
    ++lines;
  }
  return {};  // cut short: no closing line
}

bool SaveSentList(const std::filesystem::path& folder, const std::set<std::string>& names) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const std::string& name : names) text += name + "\n";
  text += "end " + std::to_string(names.size()) + "\n";
  return ReplaceFileSafely(folder / kSentListName, std::vector<uint8_t>(text.begin(), text.end()));
}
