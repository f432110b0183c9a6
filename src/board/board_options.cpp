// Options as --name value pairs; numbers whole and in range.
#include "board/board_options.h"

#include <arpa/inet.h>

#include <cstring>

#include "board/board_http_message.h"

namespace {

// The target is written only on success, so a refused value leaves the option's default in place.
// Int is deduced from the field, and the cast loses nothing as long as the caller's min and max
// fit that type.
template <class Int>
bool ParseInt(const char* text, int64_t min, int64_t max, Int& out) {
  const auto value = ParseWholeNumber(text, min, max);
  if (!value) return false;
  out = static_cast<Int>(*value);
  return true;
}

// An IP address as the server sees its peers (no names: a proxy is trusted by its address).
bool IsAddress(const std::string& text) {
  // Room for the longer form: an IPv6 address fills 16 bytes, an IPv4 one the first 4. The bytes
  // themselves are dropped.
  unsigned char bytes[16];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// An origin as browsers send it: scheme://host[:port], nothing after.
bool IsOrigin(const std::string& origin) {
  const size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  const std::string kind = origin.substr(0, scheme);
  if (kind != "http" && kind != "https") return false;
  const std::string rest = origin.substr(scheme + 3);
  if (rest.empty()) return false;
  // A slash is not in the set, so a path or even a trailing slash is refused; the brackets admit
  // IPv6 hosts.
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The admin forms appear here only as help: main hands them to RunBoardAdmin before
// ParseBoardOptions runs.
const char* BoardUsage() {
  return "usage: kessaria-board --db FILE|postgresql://... [--listen HOST] [--port N]\n"
         "                      [--workers N] [--rate-limit N] [--rate-frames N]\n"
         "                      [--ticket-limit N] [--ticket-life S] [--review-top N]\n"
         "                      [--read-timeout S] [--body-timeout S] [--write-timeout S]\n"
         "                      [--max-connections N] [--max-per-address N]\n"
         "                      [--verifiers N] [--verify-queue N] [--trust-proxy ADDRESS]...\n"
         "                      [--allow-origin ORIGIN]... [--site FOLDER] [--access-log FILE|-]\n"
         "       kessaria-board admin --db FILE|postgresql://... held|release ID|\n"
         "                      remove ID --reason TEXT|rename ID NAME|runs --name NAME\n";
}

bool ParseBoardOptions(int argc, const char* const* argv, BoardOptions& o, std::string& error) {
  struct Number {
    const char* name;
    int* value;
    int min, max;
  };
  // Each row points into o, so a parsed number lands straight in its field; both bounds are
  // inclusive. --body-timeout starts at 1 because its default 0 means that none was given, and
  // main then uses twice the read time-out.
  const Number numbers[] = {
      {"--port", &o.port, 0, 65535},
      {"--workers", &o.workers, 1, 256},
      {"--rate-limit", &o.rateLimit, 0, 1000000},
      {"--ticket-limit", &o.ticketLimit, 0, 1000000},
      {"--ticket-life", &o.ticketLife, 1, 86400},
      {"--review-top", &o.reviewTop, 0, 1000000},
      {"--read-timeout", &o.readTimeout, 1, 3600},
      {"--body-timeout", &o.bodyTimeout, 1, 3600},
      {"--write-timeout", &o.writeTimeout, 1, 3600},
      {"--max-connections", &o.maxConnections, 1, 1000000},
      {"--max-per-address", &o.maxPerAddress, 1, 1000000},
      {"--verifiers", &o.verifiers, 1, 256},
      {"--verify-queue", &o.verifyQueue, 0, 100000},
  };
  // Each turn consumes a name and the argument after it, whatever that looks like: --db --port 80
  // sets db to --port, then fails with "unexpected 80".
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // This comes before the name is looked up, so an unknown option in last place is also told
    // that it needs a value.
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
    // Kept out of the table because its field is int64_t and its upper bound does not fit an int.
    if (arg == "--rate-frames") {
      if (!ParseInt(value, 0, 1000000000000LL, o.rateFrames)) {
        error = arg + " takes a whole number from 0 to 1000000000000";
        return false;
      }
    } else if (arg == "--db") {
      o.db = value;
    } else if (arg == "--listen") {
      o.host = value;
    } else if (arg == "--site") {
      o.site = value;
    } else if (arg == "--access-log") {
      o.accessLog = value;
    } else if (arg == "--trust-proxy") {
      if (!IsAddress(value)) {
        error = std::string("--trust-proxy takes an IP address such as 127.0.0.1, not ") + value;
        return false;
      }
      // Repeats add to the list, as with --allow-origin; for the single-valued options the last
      // one given wins.
      o.trustedProxies.emplace_back(value);
    } else if (arg == "--allow-origin") {
      if (!IsOrigin(value)) {
        error =
            std::string("--allow-origin takes an origin such as https://example.org, not ") + value;
        return false;
      }
      o.allowOrigins.emplace_back(value);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Tested after the loop so that options may come in any order; an empty --db value is refused
  // too.
  if (o.db.empty()) {
    error = "--db is required";
    return false;
  }
  return true;
}
