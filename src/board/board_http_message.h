// One HTTP request as the board's handlers see it, and the answer they give: plain records,
// read whole (the body is capped before it gets here), with the few look-ups the handlers need.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;  // GET, POST, ... as sent
  std::string target;  // the request target as sent: path and query
  std::string path;    // the target before '?', percent-decoding left to the handler
  std::string query;   // the target after '?', "" when there is none
  int version = 11;    // 10 or 11
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peer;    // the address the connection came from
  std::string client;  // the client's address: the peer, or the proxy's word for it

  // The first header of that name (any case); "" when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // A query parameter, percent- and '+'-decoded; nullopt when it is absent.
  std::optional<std::string> Param(std::string_view key) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A file sent in place of body: its path, and the part of it to send.
  std::string file;
  uint64_t fileOffset = 0;
  uint64_t fileLength = 0;
  bool close = false;  // close the connection once it is sent

  // Adds a header (no check for one of the same name).
  void Set(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  // The first header of that name (any case); "" when there is none.
  std::string Header(std::string_view name) const;
};

// How a handler answers: once, from any thread.
using HttpReply = std::function<void(HttpResponse)>;

// text with %XX sequences decoded (and '+' as a space when plusIsSpace); nullopt for a
// broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// A whole decimal number from min to max, nothing before or after it.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max);
// The standard reason phrase of a status ("Not Found"); "Unknown" for one without.
const char* HttpReason(int status);
