// The board's HTTP/1.1 engine: event-driven, so that a slow or idle connection costs a little
// memory and a timer, not a thread. Every request has a deadline for its whole header and one
// for its whole body, hard limits on both, and connections are limited in all and per address.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "board/board_http_message.h"

class AccessLog;

struct HttpLimits {
  int threads = 4;                             // threads running the connections
  std::chrono::milliseconds headerTime{5000};  // a request's whole header; also the idle time
  std::chrono::milliseconds bodyTime{10000};   // its whole body
  std::chrono::milliseconds writeTime{5000};   // each part of an answer the client must take
  std::chrono::milliseconds drainTime{10000};  // after Stop, for the requests in flight
  size_t headerBytes = 16 * 1024;              // the request line and headers together
  size_t headerCount = 100;
  size_t bodyBytes = 1 << 20;  // for every method and transfer coding
  int maxConnections = 1024;   // open at once; past it a new connection is closed at once
  int maxPerAddress = 32;      // the same from one address (trusted proxies are not counted)
  std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
};

class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  // Answers a whole request through reply, at once or later, from any thread.
  virtual void Handle(HttpRequest request, HttpReply reply) = 0;
};

class HttpServer {
 public:
  // log may be null (no access log); handler and log must outlive the server.
  HttpServer(HttpHandler& handler, const HttpLimits& limits, AccessLog* log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Binds host:port (port 0: any free one); the port, or -1 with the reason on standard error.
  int Bind(const std::string& host, int port);
  // Serves on the threads of the limits (this one among them) until a Stop has drained.
  void Serve();
  // Stops taking connections, closes the idle ones, lets requests in flight finish within the
  // drain time and then closes the rest; safe from any thread, also before Serve.
  void Stop();
  // After Serve, once nothing answers requests any more (the verifiers are stopped): closes
  // what is left and runs the last handlers on this thread, so nothing is left holding on.
  void Finish();

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
};

// The client of a request from peer: the last address of X-Forwarded-For when peer is a
// trusted proxy and that address is a valid one, else peer.
std::string HttpClientAddress(const std::string& peer, const std::string& forwardedFor,
                              const std::vector<std::string>& trustedProxies);
