// The board settings, read from config.ini beside the other settings.
#include "upload/upload_settings.h"

#include <filesystem>
#include <system_error>

#include "settings/ini_file.h"

// Uses the error_code overload so that an unreadable current directory throws nothing: the
// settings stay empty, and StartBoardUploads takes an empty Url as uploads being off.
BoardSettings LoadBoardSettings() {
  BoardSettings settings;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) return settings;
  const std::string path = (folder / "config.ini").string();
  settings.url = IniReadString(path, "Board", "Url").value_or("");
  settings.name = IniReadString(path, "Board", "Name").value_or("");
  return settings;
}

namespace {

// Every trailing slash goes, so a Url ending in two of them still joins to /api with a single one.
std::string BoardBase(const BoardSettings& settings) {
  std::string url = settings.url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

// mode is appended unencoded, so it must hold only characters a query allows.
std::string BoardTicketAddress(const BoardSettings& settings, const std::string& mode) {
  return BoardBase(settings) + "/api/v1/tickets?mode=" + mode;
}

std::string BoardRunsAddress(const BoardSettings& settings) {
  std::string url = BoardBase(settings) + "/api/v1/runs?name=";
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, because a UTF-8 byte above 127 could otherwise be negative and index kHex out of
  // range. A space (0x20) becomes %20, and é (0xC3 0xA9) becomes %C3%A9.
  for (unsigned char c : settings.name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string BoardSettingsProblem(const BoardSettings& settings) {
  const std::string& url = settings.url;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    return "Url in section Board must start with http:// or https://";
  }
  for (unsigned char c : url) {
    if (c <= ' ' || c == 127) return "Url in section Board holds a space or a control character";
  }
  if (settings.name.empty()) return "Name in section Board is empty";
  return {};
}
