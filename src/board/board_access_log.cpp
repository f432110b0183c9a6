// host ident authuser [date] "request" status bytes, flushed line by line.
#include "board/board_access_log.h"

#include <ctime>

namespace {

// The limit counts input bytes, not output: an escaped byte takes four characters, so 64 bytes can
// become 256. Bytes from 0x7f up are escaped too, so a UTF-8 é is written as \xc3\xa9.
void AppendEscaped(std::string& out, std::string_view text, size_t most) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    // Where char is signed, a byte such as 0xe9 would be negative and c >> 4 would index outside
    // kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

AccessLog::~AccessLog() {
  // Standard output belongs to the process, so only a file opened here is closed.
  if (file_ && owned_) std::fclose(file_);
}

bool AccessLog::Open(const std::string& target) {
  if (target == "-") {
    file_ = stdout;
    owned_ = false;
    return true;
  }
  file_ = std::fopen(target.c_str(), "ae");
  owned_ = file_ != nullptr;
  return file_ != nullptr;
}

void AccessLog::Write(std::string_view client, std::string_view method, std::string_view target,
                      int version, int status, uint64_t bytes) {
  if (!file_) return;
  std::string line = CommonLogLine(client, method, target, version, status, bytes,
                                   static_cast<int64_t>(std::time(nullptr)));
  line += '\n';
  // The line is built before the lock is taken, so threads wait only for the write and its flush.
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

std::string CommonLogLine(std::string_view client, std::string_view method, std::string_view target,
                          int version, int status, uint64_t bytes, int64_t unixSeconds) {
  const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // gmtime_r fills the local tm, where gmtime would share one buffer between threads.
  gmtime_r(&seconds, &tm);
  char date[40];
  std::strftime(date, sizeof date, "[%d/%b/%Y:%H:%M:%S +0000]", &tm);
  std::string line;
  AppendEscaped(line, client.empty() ? "-" : client, 64);
  line += " - - ";
  line += date;
  line += " \"";
  // Without a method the whole request is written as "-", and target and version are ignored.
  if (method.empty()) {
    line += '-';
  } else {
    AppendEscaped(line, method, 32);
    line += ' ';
    AppendEscaped(line, target, 2048);
    line += version == 10 ? " HTTP/1.0" : " HTTP/1.1";
  }
  line += "\" ";
  line += std::to_string(status);
  line += ' ';
  line += bytes == 0 ? std::string("-") : std::to_string(bytes);
  return line;
}
