// The WinHTTP poster against a loopback server of the test's own that answers as the board
// does: the replay's bytes go out as the body of a POST to the address, the answer's status
// and body come back, a redirect is not followed, and no answer is status 0 with a reason.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "upload/upload_post.h"

namespace {

// Serves one connection on a free loopback port: reads the request whole (its headers and a
// Content-Length body), keeps it, and sends answer.
class OneAnswerServer {
 public:
  explicit OneAnswerServer(std::string answer) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] { Serve(answer); });
  }
  ~OneAnswerServer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  int Port() const { return port_; }
  // The request as it arrived (read once the post has ended).
  const std::string& Request() const { return request_; }

 private:
  void Serve(const std::string& answer) {
    const SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    char buffer[4096];
    for (;;) {
      const int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request_.append(buffer, static_cast<size_t>(n));
      const size_t end = request_.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const size_t at = request_.find("Content-Length: ");
      const size_t length = at < end ? std::stoul(request_.substr(at + 16)) : 0;
      if (request_.size() >= end + 4 + length) break;
    }
    send(client, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(client, SD_SEND);
    closesocket(client);
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  std::string request_;
};

std::string Answer(const char* status, const std::string& extra, const std::string& body) {
  return std::string("HTTP/1.1 ") + status + "\r\n" + extra +
         "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(BoardPostWindows, PostsTheBytesAndReadsTheAnswer) {
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string body = R"({"id":17,"mode":"normal","score":1350,"frames":36041,"rank":3})";
  std::atomic<bool> cancel{false};
  BoardPostResult result;
  std::string request;
  {
    OneAnswerServer server(Answer("201 Created", "", body));
    result = PostReplay(
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/v1/runs?name=Ann%20Lee", bytes,
        cancel);
    request = server.Request();
  }
  EXPECT_EQ(result.status, 201) << result.error;
  EXPECT_EQ(result.body, body);
  EXPECT_EQ(request.rfind("POST /api/v1/runs?name=Ann%20Lee HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
  ASSERT_GE(request.size(), bytes.size());
  EXPECT_EQ(request.substr(request.size() - bytes.size()), std::string(bytes.begin(), bytes.end()));
}

TEST(BoardPostWindows, RedirectsAreNotFollowedAndNoAnswerIsStatusZero) {
  std::atomic<bool> cancel{false};
  const std::vector<uint8_t> bytes{1, 2, 3};
  {
    OneAnswerServer server(Answer("302 Found", "Location: http://127.0.0.1:9/elsewhere\r\n", "{}"));
    const BoardPostResult moved = PostReplay(
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/v1/runs?name=a", bytes, cancel);
    EXPECT_EQ(moved.status, 302) << moved.error;
  }
  // A port nothing listens on (taken from a server that has closed), and an address that is not
  // http:// or https://.
  int closedPort = 0;
  {
    OneAnswerServer server("");
    closedPort = server.Port();
    const BoardPostResult ignored =
        PostReplay("http://127.0.0.1:" + std::to_string(server.Port()) + "/", bytes, cancel);
    (void)ignored;
  }
  for (const std::string& address : {"http://127.0.0.1:" + std::to_string(closedPort) + "/",
                                     std::string("ftp://127.0.0.1/api/v1/runs")}) {
    const BoardPostResult none = PostReplay(address, bytes, cancel);
    EXPECT_EQ(none.status, 0) << address;
    EXPECT_FALSE(none.error.empty()) << address;
  }
}

}  // namespace
