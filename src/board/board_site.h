// The web game's files served with --site: only regular files inside the folder (no link leads
// out of it), each with its type, and a precompressed twin (.br, .gz) when the client takes it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct SiteFile {
  std::string path;      // the file to send
  std::string type;      // its Content-Type
  std::string encoding;  // "br" or "gzip" for a twin; "" for the file itself
  uint64_t size = 0;
  bool hasTwins = false;  // a compressed twin exists, so the answer varies by Accept-Encoding
};

// The folder as served: its canonical path; empty when it is not a folder.
std::filesystem::path SiteRoot(const std::string& folder);
// The file that urlPath (the request's path, still percent-encoded) names under root, chosen
// for acceptEncoding (the request's Accept-Encoding); false when there is none to serve.
bool FindSiteFile(const std::filesystem::path& root, std::string_view urlPath,
                  std::string_view acceptEncoding, SiteFile& out);
// The Content-Type for a file name, by its extension.
std::string SiteFileType(std::string_view name);
