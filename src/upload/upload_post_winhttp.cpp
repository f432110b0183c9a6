// Posting a replay with WinHTTP, which every Windows has: nothing to ship beside the game.
#include <windows.h>
#include <winhttp.h>

#include "upload/upload_post.h"

namespace {

constexpr size_t kMaxAnswer = 64 * 1024;

// Converts in two passes: the first call only measures, the second fills. The length is passed
// explicitly, so no terminator is counted, and empty text yields 0 and an empty result.
std::wstring Wide(const std::string& text) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

// Closes a WinHTTP handle when it goes.
struct Handle {
  HINTERNET h = nullptr;
  // PostReplay declares session, connection and request in that order, so every return closes them
  // in reverse, the request before the connection it came from.
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

// Call it directly after the failing step, since another system call may overwrite the thread's
// last error.
std::string Failure(const char* step) {
  return std::string(step) + " failed (WinHTTP error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool BoardPostBuiltIn() {
  return true;
}

BoardPostResult PostReplay(const std::string& address, const std::vector<uint8_t>& bytes,
                           const std::atomic<bool>& cancel) {
  BoardPostResult result;
  const std::wstring url = Wide(address);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 beside a null pointer makes WinHttpCrackUrl point into url instead of copying.
  // The pieces are not terminated, so they are read with their lengths, and url must outlive
  // parts.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    result.error = "not an http:// or https:// address";
    return result;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  Handle session{WinHttpOpen(L"kessaria", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session.h) {
    result.error = Failure("opening WinHTTP");
    return result;
  }
  // Resolving, connecting within 10 s, sending and the answer within 30 s.
  WinHttpSetTimeouts(session.h, 10000, 10000, 30000, 30000);
  // This only names the server; traffic starts with WinHttpSendRequest. If it fails, no request is
  // opened and the error code is still there for the shared check below.
  Handle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
  Handle request{
      connection.h
          ? WinHttpOpenRequest(connection.h, L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
          : nullptr};
  if (!request.h) {
    result.error = Failure("connecting");
    return result;
  }
  // No redirects: the answer is the board's own.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  const wchar_t* type = L"Content-Type: application/octet-stream\r\n";
  // The header length -1 means a terminated string. The whole body goes along with the headers; an
  // empty one is valid, as ticket requests post no bytes. Testing cancel in between avoids waiting
  // for an answer nobody wants.
  if (!WinHttpSendRequest(request.h, type, static_cast<DWORD>(-1L),
                          const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                          static_cast<DWORD>(bytes.size()), 0) ||
      cancel.load() || !WinHttpReceiveResponse(request.h, nullptr)) {
    result.error = cancel.load() ? "given up" : Failure("sending");
    return result;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    result.error = Failure("reading the answer");
    return result;
  }
  char buffer[4096];
  DWORD got = 0;
  // A successful read of 0 bytes marks the end of the body.
  while (!cancel.load() && WinHttpReadData(request.h, buffer, sizeof buffer, &got) && got > 0) {
    if (result.body.size() + got > kMaxAnswer) {
      // More than any answer of the board: give up.
      result.body.clear();
      result.error = "the answer is too long";
      return result;
    }
    result.body.append(buffer, got);
  }
  if (cancel.load()) {
    result.body.clear();
    result.error = "given up";
    return result;
  }
  // Set only here, so every early return leaves the status at its initial value and explains
  // itself through error.
  result.status = static_cast<int>(status);
  return result;
}
