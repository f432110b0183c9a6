// Options as --name value pairs; numbers whole and in range.
#include "board/board_options.h"

#include <charconv>
#include <cstring>

namespace {

// Turns the command line into a BoardOptions, walking it in pairs of name and value. Numeric
// options go through a table that ties each name to its field and range; the others are matched by
// name, and origins are checked for shape before they are added. Parsing stops at the first error,
// and fields set by earlier pairs keep their new values, so the options are complete only after a
// true result.
bool ParseInt(const char* text, int min, int max, int& out) {
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // from_chars stops at the first character that is not part of the number, so "80x" leaves ptr
  // short of end and fails. out changes only on success.
  if (ec != std::errc() || ptr != end || ptr == text || value < min || value > max) return false;
  out = value;
  return true;
}

// An origin as browsers send it: scheme://host[:port], nothing after.
bool IsOrigin(const std::string& origin) {
  const size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  const std::string kind = origin.substr(0, scheme);
  if (kind != "http" && kind != "https") return false;
  const std::string rest = origin.substr(scheme + 3);
  if (rest.empty()) return false;
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const char* BoardUsage() {
  return "usage: kessaria-board --db FILE|postgresql://... [--listen HOST] [--port N]\n"
         "                      [--workers N] [--rate-limit N] [--read-timeout S]\n"
         "                      [--write-timeout S] [--allow-origin ORIGIN]... [--site FOLDER]\n";
}

bool ParseBoardOptions(int argc, const char* const* argv, BoardOptions& o, std::string& error) {
  struct Number {
    const char* name;
    int* value;
    int min, max;
  };
  const Number numbers[] = {
      {"--port", &o.port, 0, 65535},
      {"--workers", &o.workers, 1, 256},
      {"--rate-limit", &o.rateLimit, 0, 1000000},
      {"--read-timeout", &o.readTimeout, 1, 3600},
      {"--write-timeout", &o.writeTimeout, 1, 3600},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Runs before the name is looked up, so a lone last argument fails here even when its name is
    // unknown.
    if (i + 1 >= argc) {
      error = arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected " + arg;
      return false;
    }
    const char* value = argv[++i];
    bool known = false;
    for (const Number& n : numbers) {
      if (arg != n.name) continue;
      known = true;
      if (!ParseInt(value, n.min, n.max, *n.value)) {
        error = arg + " takes a whole number from " + std::to_string(n.min) + " to " +
                std::to_string(n.max);
        return false;
      }
    }
    if (known) continue;
    if (arg == "--db") {
      o.db = value;
    } else if (arg == "--listen") {
      o.host = value;
    } else if (arg == "--site") {
      o.site = value;
    } else if (arg == "--allow-origin") {
      if (!IsOrigin(value)) {
        error =
            std::string("--allow-origin takes an origin such as https://example.org, not ") + value;
        return false;
      }
      // Repeats of this option add up, while for the others the last value given wins.
      o.allowOrigins.emplace_back(value);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Tested on the value rather than on whether the option was seen, so an empty --db argument is
  // refused too.
  if (o.db.empty()) {
    error = "--db is required";
    return false;
  }
  return true;
}
