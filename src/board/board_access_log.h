// The access log: one line a request in the common log format, to a file or standard output;
// off unless asked for.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class AccessLog {
 public:
  AccessLog() = default;
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;
  ~AccessLog();
  // Opens target for appending ("-": standard output); false when it cannot be opened.
  bool Open(const std::string& target);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes one request's line: who asked, what (method, target, HTTP/1.x), the status, and the
  // bytes of the answer's body.
  void Write(std::string_view client, std::string_view method, std::string_view target, int version,
             int status, uint64_t bytes);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// One line in the common log format for these (without the line break), at the time given in
// seconds since 1970-01-01 UTC. Control characters, quotes and backslashes in the request are
// written as \xHH, so a request cannot forge lines.
std::string CommonLogLine(std::string_view client, std::string_view method, std::string_view target,
                          int version, int status, uint64_t bytes, int64_t unixSeconds);
