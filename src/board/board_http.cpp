// Boost.Beast's parser on Boost.Asio: one session a connection, each on one thread's loop;
// requests are read, handled and answered one after the other (pipelined ones in order), with a
// deadline over each whole step. Answers are written by hand: a header, then the body from
// memory or from a file in parts, so that a large file never sits in memory.
#include "board/board_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "board/board_access_log.h"
#include "board/board_failure_log.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Runs an HTTP server in which an accept loop hands each new connection to a session that circles
// through reading, handling and writing until it closes. A session's reading and writing stay on
// the one loop it was given, so its fields need no lock; what crosses threads goes through
// net::post, an atomic or mutex_. Pending callbacks hold the shared pointers that keep a session
// alive, and its destructor takes it off the books through Leave. Bind must succeed before Serve;
// Stop starts the drain, and Finish, after Serve has returned, empties the loops.
constexpr size_t kFilePart = 64 * 1024;
constexpr size_t kLingerBytes = 8 << 20;  // read and dropped after an answer that closes
constexpr std::chrono::seconds kLingerTime{2};

// Text of blanks alone gives an empty string, which make_address refuses, so HttpClientAddress
// then falls back to the peer.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// The header is believed only from a listed proxy, and only its last entry, the one the nearest
// proxy appends: "a, b" yields b, since earlier entries may come from the client itself. Proxies
// are compared as text, so the list must spell an address the way Accepted does.
std::string HttpClientAddress(const std::string& peer, const std::string& forwardedFor,
                              const std::vector<std::string>& trustedProxies) {
  if (forwardedFor.empty()) return peer;
  bool trusted = false;
  for (const std::string& proxy : trustedProxies) trusted = trusted || proxy == peer;
  if (!trusted) return peer;
  const size_t comma = forwardedFor.rfind(',');
  const std::string last =
      Trim(comma == std::string::npos ? forwardedFor : forwardedFor.substr(comma + 1));
  boost::system::error_code ec;
  const net::ip::address address = net::ip::make_address(last, ec);
  return ec ? peer : address.to_string();
}

// Shared ownership matters here: sessions and queued callbacks hold a shared_ptr to this object,
// so it outlives the HttpServer while any of them remain.
class HttpServer::Impl : public std::enable_shared_from_this<HttpServer::Impl> {
 public:
  class Session;

  Impl(HttpHandler& handler, const HttpLimits& limits, AccessLog* log)
      : handler_(handler), limits_(limits), log_(log), acceptor_(io_), drainTimer_(io_) {
    // The thread that calls Serve runs io_, so only threads - 1 further loops are made: 4 gives
    // three, and 1 or less gives none. A guard keeps the run() of such a loop from returning while
    // it has no connections.
    for (int i = 1; i < std::max(1, limits.threads); ++i) {
      others_.push_back(std::make_unique<net::io_context>(1));
      guards_.emplace_back(others_.back()->get_executor());
    }
  }

  int Bind(const std::string& host, int port);
  void Serve();
  void Stop();
  void Finish();

  // Connection bookkeeping, from the sessions.
  void Leave(Session* session, const std::string& peer);

  HttpHandler& handler_;
  // A copy that never changes, so that sessions on all loops may read it without a lock.
  const HttpLimits limits_;
  AccessLog* log_;
  // One loop a thread: this one (the acceptor, the timers and its share of the connections) and
  // one for each other thread. A loop shared by several threads spends much of its time on its
  // lock (a third of the requests a second, measured); a connection stays on the loop it began on.
  net::io_context io_{1};
  std::vector<std::unique_ptr<net::io_context>> others_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
  size_t nextLoop_ = 0;
  // Built on io_, as is drainTimer_, so both must be declared after it: members are destroyed in
  // reverse order.
  tcp::acceptor acceptor_;
  net::steady_timer drainTimer_;
  // Set once by BeginStop. Sessions on other loops read it to stop taking further requests.
  std::atomic<bool> stopping_{false};
  // Together with serving_ this lets Stop come before, during or after the start of Serve; see the
  // order of the steps there.
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> serving_{false};

 private:
  void Accept();
  void Accepted(tcp::socket socket);
  void BeginStop();
  void EndIfDrained();
  void StopLoops();
  net::io_context& NextLoop();

  // Guards sessions_ and perAddress_, which Accepted fills on io_ while Leave may run on another
  // thread. Not recursive: the last reference to a session must not be dropped under it, as
  // ~Session calls Leave.
  std::mutex mutex_;
  // Weak pointers, so that the list never keeps a finished session alive.
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::unordered_map<std::string, int> perAddress_;
};

// Owned by its own pending callbacks: each captures shared_from_this, and when a step ends without
// starting another, the last reference goes and the destructor runs.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<Impl> server, tcp::socket socket, std::string peer)
      : server_(std::move(server)),
        stream_(std::move(socket)),
        buffer_(server_->limits_.headerBytes + kFilePart),
        peer_(std::move(peer)) {}
  ~Session() {
    // Covers a session that goes while a file is still open; Written closes it in the ordinary
    // case.
    if (fd_ >= 0) close(fd_);
    try {
      server_->Leave(this, peer_);
    } catch (...) {
      // Only a lock that cannot be taken throws here; the count is then left as it is.
    }
  }

  // Begins reading, on the session's own loop.
  void Start() {
    // Cannot be done in the constructor, where shared_from_this has no owner yet.
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  // From Stop: a connection waiting for a request that has not begun is closed now.
  void CloseIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      // A request that has begun is left to finish: Send sees stopping_ and closes after its
      // answer. ReadHeader makes the same check, so a session that is just between two requests
      // ends as well.
      if (self->state_ == kWaiting && !(self->parser_ && self->parser_->got_some())) {
        self->Close();
      }
    });
  }
  // From Stop, once the drain time is over.
  void CloseNow() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

 private:
  enum State { kWaiting, kReading, kHandling, kWriting, kClosing };

  const HttpLimits& Limits() const { return server_->limits_; }

  // Starts one turn of the loop. The parser serves a single message and is made anew, while
  // buffer_ is kept, as it may already hold the start of the next pipelined request.
  void ReadHeader() {
    if (server_->stopping_) return Close();
    state_ = kWaiting;
    request_ = HttpRequest{};
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Limits().headerBytes));
    parser_->body_limit(Limits().bodyBytes);
    stream_.expires_after(Limits().headerTime);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return ReadFailed(ec, true);
    // From here CloseIfIdle no longer closes the connection.
    state_ = kReading;
    const auto& head = parser_->get();
    size_t count = 0;
    for (auto it = head.begin(); it != head.end(); ++it) ++count;
    if (count > Limits().headerCount) {
      return Refuse(
          431, "the request has more than " + std::to_string(Limits().headerCount) + " headers");
    }
    const auto expect = head[http::field::expect];
    if (!expect.empty()) {
      if (!beast::iequals(expect, "100-continue")) {
        return Refuse(417, "only Expect: 100-continue is understood");
      }
      // A parser that is already done expects no body, so no interim answer is due.
      if (!parser_->is_done()) {
        // The client waits for a word before it sends its body.
        interim_ = "HTTP/1.1 100 Continue\r\n\r\n";
        // interim_ is a member because net::buffer only points at the bytes, which must live until
        // the write completes; out_, body_ and part_ are members for the same reason.
        stream_.expires_after(Limits().writeTime);
        net::async_write(stream_, net::buffer(interim_),
                         [self = shared_from_this()](beast::error_code wec, size_t) {
                           if (wec) return self->Close();
                           self->ReadBody();
                         });
        return;
      }
    }
    ReadBody();
  }

  void ReadBody() {
    if (parser_->is_done()) return Dispatch();
    stream_.expires_after(Limits().bodyTime);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->ReadFailed(ec, false);
                       self->Dispatch();
                     });
  }

  // Sorts a failed read into a silent close, when the peer or the connection is gone, or a refusal
  // with a status, when the parser rejected what was sent.
  void ReadFailed(beast::error_code ec, bool inHeader) {
    const bool begun = parser_ && parser_->got_some();
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return Refuse(431, "the request's header is larger than " +
                             std::to_string(Limits().headerBytes / 1024) + " KiB");
    }
    if (ec == http::error::body_limit) {
      return Refuse(413, "the body is larger than the largest replay");
    }
    if (ec == beast::error::timeout) {
      if (!begun) return Close();  // an idle connection, kept no longer
      return Refuse(408, inHeader ? "the request's header took too long"
                                  : "the request's body took too long");
    }
    // Errors outside the HTTP parser's own category come from the transport, including the abort
    // that Close causes, so nothing is left to answer.
    if (ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == http::error::partial_message ||
        ec.category() != beast::error_code(http::error::bad_target).category()) {
      return Close();  // the client went away, or the connection failed
    }
    Refuse(400, "bad request");  // the parser's refusal of what was sent
  }

  // Turns the parsed message into an HttpRequest and hands it over. Nothing is read from the
  // socket until the reply arrives, which keeps pipelined answers in order.
  void Dispatch() {
    state_ = kHandling;
    auto message = parser_->release();
    request_.method = std::string(message.method_string());
    request_.target = std::string(message.target());
    request_.version = message.version() == 10 ? 10 : 11;
    // "/a?b=1" gives the path "/a" and the query "b=1". Without a '?', q is npos and substr(0, q)
    // takes the whole target.
    const size_t q = request_.target.find('?');
    request_.path = request_.target.substr(0, q);
    request_.query = q == std::string::npos ? "" : request_.target.substr(q + 1);
    for (const auto& field : message.base()) {
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request_.body = std::move(message.body());
    request_.peer = peer_;
    request_.client =
        HttpClientAddress(peer_, request_.Header("X-Forwarded-For"), Limits().trustedProxies);
    keepAlive_ = message.keep_alive();
    head_ = request_.method == "HEAD";
    // The session keeps the request line for the log; the handler takes the rest.
    HttpRequest taken = std::move(request_);
    request_ = HttpRequest{};
    // Send also needs the version, to choose its Connection header.
    request_.method = taken.method;
    request_.target = taken.target;
    request_.version = taken.version;
    request_.client = taken.client;
    // The handler may call its reply again, or from two threads; the exchange lets only the first
    // call through, since a second Send would overlap the first one's writes and fields.
    auto once = std::make_shared<std::atomic<bool>>(false);
    server_->handler_.Handle(
        std::move(taken), [self = shared_from_this(), once](HttpResponse response) {
          if (once->exchange(true)) return;
          // Posting brings the answer back to the session's loop. It also keeps a handler that
          // replies at once from nesting Send inside Dispatch.
          net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
            self->Send(std::move(response));
          });
        });
  }

  // An answer of the engine's own, after which the connection is closed (what follows the
  // refused part cannot be read as a request).
  void Refuse(int status, const std::string& message) {
    HttpResponse response;
    response.status = status;
    response.close = true;
    response.Set("Content-Type", "application/json");
    response.Set("Cache-Control", "no-store");
    response.body = "{\"error\":\"" + message + "\"}";
    if (parser_) {
      const auto& head = parser_->get();
      request_.method = std::string(head.method_string());
      request_.target = std::string(head.target());
      request_.version = head.version() == 10 ? 10 : 11;
    }
    // The peer itself is logged: a refused request's forwarding header is not consulted.
    request_.client = peer_;
    head_ = false;
    Send(std::move(response));
  }

  // Builds the header and sets up fd_, fileOffset_ and fileLeft_, from which SendPart takes the
  // body. Must run on the session's loop, with no other answer under way.
  void Send(HttpResponse response) {
    state_ = kWriting;
    status_ = response.status;
    closeAfter_ = response.close || !keepAlive_ || server_->stopping_;
    uint64_t length = response.body.size();
    if (!response.file.empty()) {
      fd_ = open(response.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) {
        // The fresh response has an empty file name, so the branch below takes the 404 body from
        // memory.
        response = HttpResponse{};
        response.status = status_ = 404;
        response.Set("Content-Type", "application/json");
        response.body = "{\"error\":\"not found\"}";
        length = response.body.size();
      } else {
        fileOffset_ = response.fileOffset;
        fileLeft_ = response.fileLength;
        length = response.fileLength;
      }
    }
    // For HEAD the log counts no body bytes, though Content-Length still gives the length a GET
    // would have.
    bytes_ = head_ ? 0 : length;
    out_ =
        "HTTP/1.1 " + std::to_string(response.status) + " " + HttpReason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
      out_ += name;
      out_ += ": ";
      out_ += value;
      out_ += "\r\n";
    }
    out_ += "Content-Length: " + std::to_string(length) + "\r\n";
    if (closeAfter_) {
      // HTTP/1.1 keeps a connection by default and must be told of a close; HTTP/1.0 closes by
      // default and must be told of the opposite.
      out_ += "Connection: close\r\n";
    } else if (request_.version == 10) {
      out_ += "Connection: keep-alive\r\n";
    }
    out_ += "\r\n";
    if (head_) {
      // SendPart then finishes at once, and Written closes a file that was opened only for its
      // headers.
      fileLeft_ = 0;
    } else if (response.file.empty()) {
      body_ = std::move(response.body);
      fileOffset_ = 0;
      fileLeft_ = body_.size();
    }
    stream_.expires_after(Limits().writeTime);
    net::async_write(stream_, net::buffer(out_),
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->Written(false);
                       self->SendPart();
                     });
  }

  // The body in parts, from the file or from memory, each with its own deadline: a slow
  // client may take a large answer slowly, never stand still.
  void SendPart() {
    if (fileLeft_ == 0) return Written(true);
    // A body of 150000 bytes goes out as 65536, 65536 and 18928.
    const size_t size = static_cast<size_t>(std::min<uint64_t>(fileLeft_, kFilePart));
    net::const_buffer part;
    if (fd_ >= 0) {
      part_.resize(size);
      // pread may return less than asked. The part then has n bytes and the counters advance by
      // its real size, so the next round goes on from there.
      const ssize_t n = pread(fd_, part_.data(), size, static_cast<off_t>(fileOffset_));
      if (n <= 0) return Written(false);  // the file shrank under us: the answer is cut
      part = net::buffer(part_.data(), static_cast<size_t>(n));
    } else {
      part = net::buffer(body_.data() + fileOffset_, size);
    }
    fileOffset_ += part.size();
    fileLeft_ -= part.size();
    stream_.expires_after(Limits().writeTime);
    net::async_write(stream_, part, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Written(false);
      self->SendPart();
    });
  }

  // Ends every answer, whole or cut. After a cut one the promised Content-Length was not met, so
  // the connection cannot carry another answer and is closed.
  void Written(bool whole) {
    if (fd_ >= 0) {
      close(fd_);
      // SendPart picks its source by fd_, so a stale value would make the next answer read from a
      // file.
      fd_ = -1;
    }
    body_.clear();
    // Gives the memory back, so that an idle connection does not hold on to its last answer.
    body_.shrink_to_fit();
    if (server_->log_) {
      server_->log_->Write(request_.client, request_.method, request_.target, request_.version,
                           status_, whole ? bytes_ : 0);
    }
    if (!whole) return Close();
    if (closeAfter_) return Linger();
    ReadHeader();
  }

  // Closes after an answer the way browsers and proxies read it whole: the sending side first,
  // then what the client still sends is read and dropped for a while, so that the system does
  // not reset the connection over unread bytes before the answer arrives.
  void Linger() {
    state_ = kClosing;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once for the whole linger and not renewed by LingerRead, so a client that keeps sending
    // cannot stretch it.
    stream_.expires_after(kLingerTime);
    part_.resize(16 * 1024);
    LingerRead();
  }

  void LingerRead() {
    stream_.async_read_some(net::buffer(part_),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              self->lingered_ += n;
                              if (ec || self->lingered_ >= kLingerBytes) return self->Close();
                              self->LingerRead();
                            });
  }

  void Close() {
    // May be called twice, as closing aborts pending operations whose callbacks call Close again.
    // The state alone is not enough, because Linger sets kClosing while the socket is still open.
    if (state_ == kClosing && !stream_.socket().is_open()) return;
    state_ = kClosing;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  std::shared_ptr<Impl> server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  HttpRequest request_;
  State state_ = kWaiting;
  bool keepAlive_ = false;
  bool head_ = false;
  bool closeAfter_ = false;
  int status_ = 0;
  uint64_t bytes_ = 0;
  std::string interim_;
  std::string out_;
  std::string body_;
  std::vector<char> part_;
  int fd_ = -1;
  uint64_t fileOffset_ = 0;
  uint64_t fileLeft_ = 0;
  size_t lingered_ = 0;
};

// A literal address is used as it is; a name is resolved and only its first result is tried. The
// steps below run while ec is clear, so the message printed is that of the first failure.
int HttpServer::Impl::Bind(const std::string& host, int port) {
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(host, ec);
  tcp::endpoint endpoint;
  if (!ec) {
    endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
  } else {
    tcp::resolver resolver(io_);
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) {
      std::fprintf(stderr, "kessaria-board: cannot find the address %s\n", host.c_str());
      return -1;
    }
    endpoint = results.begin()->endpoint();
  }
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "kessaria-board: %s\n", ec.message().c_str());
    return -1;
  }
  // Asked of the socket, so that port 0 reports the port the system chose.
  return acceptor_.local_endpoint().port();
}

void HttpServer::Impl::Serve() {
  // Serve sets serving_ and then reads stopRequested_, while Stop sets stopRequested_ and then
  // reads serving_. Whichever way they interleave, at least one sees the other; if both do, the
  // exchange in BeginStop drops the second.
  serving_ = true;
  Accept();
  if (stopRequested_) BeginStop();
  std::vector<std::thread> threads;
  for (auto& loop : others_) threads.emplace_back([&loop] { loop->run(); });
  io_.run();
  for (std::thread& t : threads) t.join();
}

void HttpServer::Impl::Stop() {
  stopRequested_ = true;
  if (!serving_) return;  // Serve stops at once when it begins
  // acceptor_ and drainTimer_ belong to io_'s thread, so the work is posted there.
  net::post(io_, [self = shared_from_this()] { self->BeginStop(); });
}

// Callbacks still queued in the loops hold shared pointers to this object, which owns those loops.
// Running them breaks that circle; otherwise neither would be freed.
void HttpServer::Impl::Finish() {
  beast::error_code ignored;
  acceptor_.close(ignored);
  drainTimer_.cancel();
  std::vector<std::shared_ptr<Session>> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, weak] : sessions_) {
      if (auto session = weak.lock()) left.push_back(std::move(session));
    }
  }
  for (auto& session : left) session->CloseNow();
  left.clear();
  // Without the guards each run_for returns as soon as its loop has no work, instead of using its
  // whole second.
  guards_.clear();
  for (auto& loop : others_) {
    // A stopped loop runs nothing until it is restarted. The other loops go first, as a session
    // ending there may post to io_ through Leave.
    loop->restart();
    loop->run_for(std::chrono::seconds(1));
  }
  io_.restart();
  io_.run_for(std::chrono::seconds(1));
}

// Takes one connection and then calls itself again, so one accept is pending at a time. The socket
// is bound to the chosen loop, but this callback runs on io_.
void HttpServer::Impl::Accept() {
  acceptor_.async_accept(NextLoop(), [self = shared_from_this()](beast::error_code ec,
                                                                 tcp::socket socket) {
    if (!self->acceptor_.is_open() || self->stopping_) return;
    if (ec) {
      // Out of descriptors or memory for a moment: wait a little instead of spinning.
      LogFailure("cannot take a connection: " + ec.message());
      // The callback holds the timer as well, which would otherwise be destroyed on return and
      // cancel the wait.
      auto pause = std::make_shared<net::steady_timer>(self->io_, std::chrono::milliseconds(50));
      pause->async_wait([self, pause](beast::error_code) { self->Accept(); });
      return;
    }
    self->Accepted(std::move(socket));
    self->Accept();
  });
}

void HttpServer::Impl::Accepted(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  std::string peer = remote.address().to_string();
  if (remote.address().is_v6() && remote.address().to_v6().is_v4_mapped()) {
    // An IPv4 client on an IPv6 socket appears in mapped form; the plain form makes it match the
    // proxy list and share one count.
    peer = net::ip::make_address_v4(net::ip::v4_mapped, remote.address().to_v6()).to_string();
  }
  bool trusted = false;
  for (const std::string& proxy : limits_.trustedProxies) trusted = trusted || proxy == peer;
  // Declared outside the lock's scope, so that if an exception drops the session, its destructor
  // can take mutex_ in Leave.
  std::shared_ptr<Session> session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<int>(sessions_.size()) >= limits_.maxConnections) {
      LogFailure("refused connections: " + std::to_string(limits_.maxConnections) +
                 " are open (--max-connections)");
      return;  // the socket closes as it goes
    }
    int& mine = perAddress_[peer];
    if (!trusted && mine >= limits_.maxPerAddress) {
      LogFailure("refused connections: " + std::to_string(limits_.maxPerAddress) +
                 " are open from one address (--max-per-address)");
      return;
    }
    // Listed proxies are counted too, though not limited, because Leave lowers the count for every
    // session.
    ++mine;
    socket.set_option(tcp::no_delay(true), ec);
    session = std::make_shared<Session>(shared_from_this(), std::move(socket), peer);
    sessions_.emplace(session.get(), session);
  }
  session->Start();
}

// Undoes what Accepted recorded. An address whose count reaches zero is erased, so the map does
// not grow with every client ever seen.
void HttpServer::Impl::Leave(Session* session, const std::string& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(session);
  auto it = perAddress_.find(peer);
  if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
  if (stopping_ && sessions_.empty()) {
    net::post(io_, [self = shared_from_this()] { self->EndIfDrained(); });
  }
}

// Runs once, on io_'s thread. The drain ends early when the last session leaves, or else with the
// timer.
void HttpServer::Impl::BeginStop() {
  if (stopping_.exchange(true)) return;
  beast::error_code ignored;
  acceptor_.close(ignored);
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, weak] : sessions_) {
      if (auto session = weak.lock()) open.push_back(std::move(session));
    }
  }
  // The lock is released by now: dropping a last reference here runs Leave, which takes it.
  for (auto& session : open) session->CloseIfIdle();
  drainTimer_.expires_after(limits_.drainTime);
  drainTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // Cancelled by Finish, which closes the rest itself.
    if (ec) return;
    std::vector<std::shared_ptr<Session>> left;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      for (auto& [key, weak] : self->sessions_) {
        if (auto session = weak.lock()) left.push_back(std::move(session));
      }
    }
    for (auto& session : left) session->CloseNow();
    // What cannot end by itself now (a handler that never answers) ends with the loop.
    auto last = std::make_shared<net::steady_timer>(self->io_, std::chrono::milliseconds(500));
    last->async_wait([self, last](beast::error_code) { self->StopLoops(); });
  });
  // With no session open, no Leave would come to end the loops.
  EndIfDrained();
}

void HttpServer::Impl::EndIfDrained() {
  std::lock_guard<std::mutex> lock(mutex_);
  // StopLoops runs under the lock, so it must not take mutex_ itself.
  if (stopping_ && sessions_.empty()) StopLoops();
}

void HttpServer::Impl::StopLoops() {
  for (auto& loop : others_) loop->stop();
  io_.stop();
}

// Hands out the loops in turn: with 4 threads io_, others_[0], [1], [2], then io_ again. The
// counter needs no lock, as only Accept calls this, one call at a time.
net::io_context& HttpServer::Impl::NextLoop() {
  const size_t n = others_.size() + 1;
  const size_t i = nextLoop_++ % n;
  return i == 0 ? io_ : *others_[i - 1];
}

HttpServer::HttpServer(HttpHandler& handler, const HttpLimits& limits, AccessLog* log)
    : impl_(std::make_shared<Impl>(handler, limits, log)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
  return impl_->Bind(host, port);
}

void HttpServer::Serve() {
  impl_->Serve();
}

void HttpServer::Stop() {
  impl_->Stop();
}

void HttpServer::Finish() {
  impl_->Finish();
}
