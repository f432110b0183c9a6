// A small table of the latest kinds of failure, their last line's time and their repeats since.
#include "board/board_failure_log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Kind {
  std::string what;
  std::chrono::steady_clock::time_point last{};
  long repeats = 0;
};

std::mutex g_mutex;
std::vector<Kind> g_kinds;  // at most kKinds, the least recent replaced
constexpr size_t kKinds = 64;

}  // namespace

std::string LogFailureAt(const std::string& what, std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Kind* kind = nullptr;
  for (Kind& k : g_kinds) {
    if (k.what == what) kind = &k;
  }
  if (!kind) {
    if (g_kinds.size() < kKinds) {
      // The new entry's time is set further down, once its first line is composed; the one-second
      // test is skipped for it.
      g_kinds.push_back(Kind{what, {}, 0});
      kind = &g_kinds.back();
    } else {
      // With the table full, the kind whose last line is oldest gives way, and its uncounted
      // repeats go with it.
      kind = &g_kinds[0];
      for (Kind& k : g_kinds) {
        if (k.last < kind->last) kind = &k;
      }
      *kind = Kind{what, {}, 0};
    }
  } else if (now - kind->last < std::chrono::seconds(1)) {
    ++kind->repeats;
    return "";
  }
  std::string line = "kessaria-board: " + what;
  if (kind->repeats > 0) {
    line += " (and " + std::to_string(kind->repeats) + " more like it since the last such line)";
  }
  kind->repeats = 0;
  kind->last = now;
  std::fprintf(stderr, "%s\n", line.c_str());
  return line;
}

void LogFailure(const std::string& what) {
  LogFailureAt(what, std::chrono::steady_clock::now());
}
