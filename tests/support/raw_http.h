// HTTP/1.1 spoken over a bare loopback socket, for tests that send what no well-behaved client
// would: any bytes at any pace, from a chosen source address, with every wait bounded.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

using RawClock = std::chrono::steady_clock;

// One answer as read off the wire; header names lower-cased.
struct RawResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (lower case); "" when there is none.
  std::string Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return "";
  }
  bool HasHeader(std::string_view name) const {
    for (const auto& header : headers) {
      if (header.first == name) return true;
    }
    return false;
  }
};

// What a bounded send came to.
enum class RawSent {
  kAll,       // every byte went out
  kAnswered,  // the peer spoke (an answer, or its close) before all went out
  kClosed,    // the peer refused more bytes (reset)
  kTimedOut,  // the peer took no bytes and said nothing by the deadline
};

// A TCP connection to 127.0.0.1:port from a loopback source address (127.0.0.2 keeps a test's
// own reads apart from an attack made from 127.0.0.1). Non-blocking; every call has a deadline.
class RawConnection {
 public:
  // Connects within 5 s; IsOpen() is false when it could not. sendBuffer > 0 sets SO_SNDBUF, so
  // that little of a large send waits in this side's buffer.
  explicit RawConnection(int port, const char* source = "127.0.0.1", int sendBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (sendBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
      Close();
      return;
    }
    pollfd p{fd_, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (poll(&p, 1, 5000) != 1 || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
        error != 0) {
      Close();
    }
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Sends data by until, stopping early when the peer speaks or closes; sent counts the bytes
  // that went out.
  RawSent Send(std::string_view data, RawClock::time_point until, size_t* sent = nullptr) {
    size_t done = 0;
    RawSent result = RawSent::kAll;
    while (done < data.size()) {
      if (!buffered_.empty() || closed_) {
        result = RawSent::kAnswered;
        break;
      }
      pollfd p{fd_, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, MsUntil(until)) <= 0) {
        result = RawSent::kTimedOut;
        break;
      }
      if (p.revents & POLLIN) {
        result = RawSent::kAnswered;
        break;
      }
      if (p.revents & (POLLERR | POLLHUP)) {
        result = RawSent::kClosed;
        break;
      }
      const ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        result = RawSent::kClosed;
        break;
      }
      done += static_cast<size_t>(n);
    }
    if (sent) *sent += done;
    return result;
  }

  // Reads one answer (a status line, headers, then a body by Content-Length, by chunks, or to
  // the close; none after 1xx, 204, 304 or a HEAD's) by until; nullopt when time runs out or
  // the peer closes before its end. Bytes after it stay for the next call.
  std::optional<RawResponse> Read(RawClock::time_point until, bool head = false,
                                  size_t maxBody = size_t{64} << 20) {
    size_t end = 0;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos) {
      if (buffered_.size() > (1u << 20) || !Fill(until)) return std::nullopt;
    }
    RawResponse res;
    const std::string text = buffered_.substr(0, end);
    buffered_.erase(0, end + 4);
    size_t lineEnd = text.find("\r\n");
    const std::string statusLine = text.substr(0, lineEnd);
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) return std::nullopt;
    res.status = std::atoi(statusLine.c_str() + 9);
    while (lineEnd != std::string::npos) {
      const size_t start = lineEnd + 2;
      lineEnd = text.find("\r\n", start);
      const std::string line = text.substr(start, lineEnd - start);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t from = colon + 1;
      while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
      res.headers.emplace_back(std::move(name), line.substr(from));
    }
    if (head || res.status < 200 || res.status == 204 || res.status == 304) return res;
    if (res.HasHeader("content-length")) {
      const size_t length = std::strtoull(res.Header("content-length").c_str(), nullptr, 10);
      if (length > maxBody) return std::nullopt;
      while (buffered_.size() < length) {
        if (!Fill(until)) return std::nullopt;
      }
      res.body = buffered_.substr(0, length);
      buffered_.erase(0, length);
      return res;
    }
    if (res.Header("transfer-encoding").find("chunked") != std::string::npos) {
      for (;;) {
        size_t eol = 0;
        while ((eol = buffered_.find("\r\n")) == std::string::npos) {
          if (!Fill(until)) return std::nullopt;
        }
        const size_t size = std::strtoull(buffered_.c_str(), nullptr, 16);
        if (res.body.size() + size > maxBody) return std::nullopt;
        while (buffered_.size() < eol + 2 + size + 2) {
          if (!Fill(until)) return std::nullopt;
        }
        res.body += buffered_.substr(eol + 2, size);
        buffered_.erase(0, eol + 2 + size + 2);
        if (size == 0) return res;  // trailers are not used here
      }
    }
    while (Fill(until)) {
      if (buffered_.size() > maxBody) return std::nullopt;
    }
    if (!closed_) return std::nullopt;
    res.body = std::move(buffered_);
    buffered_.clear();
    return res;
  }

  // Waits by until for the peer to close (an end of stream or a reset), reading and dropping
  // what it sends; true when it closed.
  bool WaitClosed(RawClock::time_point until) {
    while (!closed_) {
      buffered_.clear();
      if (!Fill(until) && !closed_) return false;
    }
    return true;
  }

 private:
  static int MsUntil(RawClock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - RawClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
  }
  // Reads what is there by until; false on time-out or close (closed_ says which).
  bool Fill(RawClock::time_point until) {
    if (closed_) return false;
    for (;;) {
      char chunk[65536];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffered_.append(chunk, static_cast<size_t>(n));
        return true;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        closed_ = true;
        return false;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, MsUntil(until)) <= 0) return false;
    }
  }

  int fd_ = -1;
  bool closed_ = false;
  std::string buffered_;
};

// One whole request and its answer on a connection of its own from source; nullopt when the
// answer is not complete within limit.
inline std::optional<RawResponse> RawExchange(int port, std::string_view request,
                                              std::chrono::milliseconds limit,
                                              const char* source = "127.0.0.1") {
  const auto until = RawClock::now() + limit;
  RawConnection connection(port, source);
  if (!connection.IsOpen()) return std::nullopt;
  const RawSent sent = connection.Send(request, until);
  if (sent == RawSent::kTimedOut || sent == RawSent::kClosed) return std::nullopt;
  return connection.Read(until, request.rfind("HEAD ", 0) == 0);
}

// A GET of target with Connection: close, as one request's text.
inline std::string RawGet(std::string_view target, std::string_view extraHeaders = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
         std::string(extraHeaders) + "Connection: close\r\n\r\n";
}

}  // namespace test_support
