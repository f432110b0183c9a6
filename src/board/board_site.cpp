// A request path is decoded, split into names (no "..", no hidden names), joined under the
// folder and resolved; what it resolves to must be a regular file inside the folder.
#include "board/board_site.h"

#include <strings.h>

#include <system_error>

#include "board/board_http_message.h"

namespace fs = std::filesystem;

namespace {

// Compares the tail byte by byte without regard to ASCII case, so "GAME.JS" ends with ".js". The
// length test must come first: without it the subtraction would wrap for a text shorter than the
// tail.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// The regular file that path resolves to, inside root; false otherwise.
bool Inside(const fs::path& root, const fs::path& path, fs::path& resolved, uint64_t& size) {
  std::error_code ec;
  // canonical follows every link and fails for a path that does not exist, so the test below sees
  // where the file really lies, not how it was asked for.
  resolved = fs::canonical(path, ec);
  if (ec) return false;
  const std::string& r = root.native();
  const std::string& p = resolved.native();
  // The prefix alone is not enough: with the root /srv/game, the path /srv/game2/a begins with the
  // same bytes, but the next one is '2' and not '/'. The root itself is refused too, being no
  // longer than r.
  if (p.size() <= r.size() || p.compare(0, r.size(), r) != 0 || p[r.size()] != '/') return false;
  if (!fs::is_regular_file(fs::status(resolved, ec)) || ec) return false;
  size = fs::file_size(resolved, ec);
  return !ec;
}

// Whether the client takes coding (a token of Accept-Encoding not given q=0).
bool Takes(std::string_view accept, std::string_view coding) {
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view item = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const size_t semi = item.find(';');
    std::string_view token = item.substr(0, semi);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    // Only the first item naming the coding decides; the others are passed over, and a list
    // without it refuses it.
    if (token.size() != coding.size() ||
        strncasecmp(token.data(), coding.data(), coding.size()) != 0) {
      continue;
    }
    if (semi == std::string_view::npos) return true;
    std::string_view params = item.substr(semi + 1);
    const size_t q = params.find("q=");
    if (q == std::string_view::npos) return true;
    params = params.substr(q + 2);
    // q=0, q=0.0, q=0.000 refuse it.
    bool zero = !params.empty() && params[0] == '0';
    // Any digit but 0 ends the scan with zero false: "0.000" refuses the coding, while "0.5" turns
    // false at the 5 and accepts it. Beyond that, weights are not compared.
    for (size_t i = 1; zero && i < params.size() && params[i] != ' '; ++i) {
      zero = params[i] == '.' || params[i] == '0';
    }
    return !zero;
  }
  return false;
}

}  // namespace

fs::path SiteRoot(const std::string& folder) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  // An empty path stands for failure, and FindSiteFile finds nothing under an empty root.
  if (ec || !fs::is_directory(root, ec)) return {};
  return root;
}

std::string SiteFileType(std::string_view name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".rsf", "application/octet-stream"},
      {".krp", "application/octet-stream"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".opus", "audio/ogg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/plain; charset=utf-8"},
      {".gz", "application/gzip"},
      {".br", "application/octet-stream"},
  };
  // The dot is part of each extension, so "a.json" does not match ".js". A name that matches none
  // goes out as plain bytes.
  for (const auto& [ext, type] : kTypes) {
    if (EndsWith(name, ext)) return type;
  }
  return "application/octet-stream";
}

bool FindSiteFile(const fs::path& root, std::string_view urlPath, std::string_view acceptEncoding,
                  SiteFile& out) {
  if (root.empty() || urlPath.empty() || urlPath[0] != '/') return false;
  // Decoding comes before the split, so an encoded slash separates names and an encoded ".." meets
  // the same test as a plain one.
  const auto decoded = PercentDecode(urlPath, false);
  if (!decoded || decoded->find('\0') != std::string::npos) return false;
  std::string wanted = *decoded;
  // A path ending in a slash names a folder, whose index.html is served.
  if (wanted.back() == '/') wanted += "index.html";
  fs::path path = root;
  std::string_view rest(wanted);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    // No way up, and nothing hidden (.git, .env, ...).
    if (name[0] == '.' || name.find('\\') != std::string_view::npos) return false;
    path /= std::string(name);
  }
  fs::path resolved;
  uint64_t size = 0;
  if (!Inside(root, path, resolved, size)) return false;
  out = SiteFile{};
  // The type comes from the name asked for, not from the twin: game.wasm sent as game.wasm.gz is
  // still application/wasm, with the encoding set to gzip.
  out.type = SiteFileType(wanted);
  out.path = resolved.native();
  out.size = size;
  static const std::pair<const char*, const char*> kTwins[] = {{"br", ".br"}, {"gzip", ".gz"}};
  // Table order is the preference: br wins when the client takes both. Each twin passes through
  // Inside as the file did, and hasTwins is set even when the client takes neither, since another
  // client could get a different answer.
  for (const auto& [coding, ext] : kTwins) {
    fs::path twin;
    uint64_t twinSize = 0;
    if (!Inside(root, path.native() + ext, twin, twinSize)) continue;
    out.hasTwins = true;
    if (out.encoding.empty() && Takes(acceptEncoding, coding)) {
      out.encoding = coding;
      out.path = twin.native();
      out.size = twinSize;
    }
  }
  return true;
}
