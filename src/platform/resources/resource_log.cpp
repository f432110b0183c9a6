// The logger of the file operations' settings calls.
#include "platform/resources/resource_log.h"

namespace {

void (*g_logger)(const char*) = nullptr;

}  // namespace

void SetFileCallLogger(void (*logger)(const char*)) {
  g_logger = logger;
}

bool FileCallsLogged() {
  return g_logger != nullptr;
}

void LogFileCall(const std::string& line) {
  if (g_logger) g_logger(line.c_str());
}
