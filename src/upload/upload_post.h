// Posting one replay to the board over HTTP. Each build has its own unit, chosen by CMake:
// upload_post_curl.cpp with libcurl (Linux), upload_post_winhttp.cpp with WinHTTP (Windows), and
// upload_post_none.cpp where the game has no poster of its own. The browser posts with the
// page's fetch instead (upload_runner_fetch.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// What a post came to: status 0 when no answer came (no network, refused, timed out, given
// up), with error saying why; else the HTTP status and the answer's body.
struct BoardPostResult {
  int status = 0;
  std::string body;
  std::string error;
};

// True where this build can post replays itself.
bool BoardPostBuiltIn();
// Posts bytes (none for a ticket) as application/octet-stream to address (http:// or https:// only,
// no redirects), within 10 s to connect and 30 s in all; gives up soon after cancel is set.
BoardPostResult PostReplay(const std::string& address, const std::vector<uint8_t>& bytes,
                           const std::atomic<bool>& cancel);
