// The web game's files: only regular files inside the folder, with their types and their
// precompressed twins for the clients that take them.
#include "board/board_site.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of the statement, so the text is on file before the
// next step reads it. The parent folder must exist already, as ofstream does not create it.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own tree: the served folder, and beside it a folder that must stay out of
// reach, with links leading both ways.
class BoardSite : public testing::Test {
 protected:
  void SetUp() override {
    base_ = MakeTempFolder("board-site");
    site_ = base_ / "site";
    fs::create_directories(site_ / "sub");
    fs::create_directories(base_ / "outside");
    Write(site_ / "index.html", "<p>hi</p>");
    Write(site_ / "a.wasm", "wasm");
    Write(site_ / "a.data", "data");
    Write(site_ / "a.js", "plain js");
    Write(site_ / "a.js.gz", "gz");
    Write(site_ / "a.js.br", "brotli");
    Write(site_ / "sub" / "index.html", "sub");
    Write(site_ / ".secret", "no");
    Write(base_ / "outside" / "secret.txt", "outside");
    // Two links lead out of the site, one to a file and one to a folder; the third points at a
    // file inside and must still work.
    fs::create_symlink("/etc/passwd", site_ / "link-passwd");
    fs::create_symlink(base_ / "outside", site_ / "link-out");
    fs::create_symlink(site_ / "a.wasm", site_ / "link-in.wasm");
    root_ = SiteRoot(site_.string());
    // A fatal failure here makes gtest skip the test's body, so no test searches under an empty
    // root.
    ASSERT_FALSE(root_.empty());
  }
  // Removes the links themselves, not what they point to, so the system file behind link-passwd is
  // untouched.
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_, site_, root_;
};

TEST_F(BoardSite, ServesRegularFilesInsideWithTheirTypes) {
  struct Case {
    const char* url;
    const char* type;
    const char* file;  // under the site
  } cases[] = {
      {"/", "text/html; charset=utf-8", "index.html"},
      {"/sub/", "text/html; charset=utf-8", "sub/index.html"},
      {"/a.wasm", "application/wasm", "a.wasm"},
      {"/a.data", "application/octet-stream", "a.data"},
      {"/a%2ewasm", "application/wasm", "a.wasm"},
      {"/link-in.wasm", "application/wasm", "a.wasm"},  // a link that stays inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SiteFile file;
    ASSERT_TRUE(FindSiteFile(root_, c.url, "", file));
    EXPECT_EQ(file.type, c.type);
    // The path returned is the resolved one: /link-in.wasm gives a.wasm, not the link. The
    // expected side is made canonical too, as the temporary folder may itself lie behind a link.
    EXPECT_EQ(fs::path(file.path), fs::canonical(site_ / c.file));
    EXPECT_EQ(file.encoding, "");
  }
}

// Dot-dot is refused plain and percent-encoded alike, as are an encoded NUL, a broken escape and a
// path without its leading slash. /sub is refused though /sub/ serves its index.
TEST_F(BoardSite, NothingOutsideTheFolderOrHidden) {
  for (const char* url :
       {"/link-passwd", "/link-out/secret.txt", "/../outside/secret.txt",
        "/%2e%2e/outside/secret.txt", "/sub/../../outside/secret.txt", "/.secret", "/sub",
        "/missing", "/a.wasm%00.html", "/%zz", "", "a.wasm", "/sub\\..\\a.wasm"}) {
    SCOPED_TRACE(url);
    SiteFile file;
    EXPECT_FALSE(FindSiteFile(root_, url, "gzip", file));
  }
}

// Brotli wins over gzip even when listed last, q=0 rules an encoding out, and x-gzip does not
// count as gzip, so names are matched whole.
TEST_F(BoardSite, PrecompressedTwinsForTheClientsThatTakeThem) {
  struct Case {
    const char* accept;
    const char* encoding;
    const char* file;
  } cases[] = {
      {"", "", "a.js"},
      {"gzip", "gzip", "a.js.gz"},
      {"gzip, deflate, br", "br", "a.js.br"},
      {"br;q=0, gzip", "gzip", "a.js.gz"},
      {"identity", "", "a.js"},
      {"x-gzip", "", "a.js"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept);
    SiteFile file;
    ASSERT_TRUE(FindSiteFile(root_, "/a.js", c.accept, file));
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(fs::path(file.path), fs::canonical(site_ / c.file));
    // The size is that of the file sent: 2 bytes for a.js.gz, against 8 for a.js.
    EXPECT_EQ(file.size, fs::file_size(site_ / c.file));
    EXPECT_EQ(file.type, "text/javascript; charset=utf-8");  // the type of what it decodes to
    // True even when the plain file is chosen: it tells that twins exist, not that one was used.
    EXPECT_TRUE(file.hasTwins);
  }
  SiteFile wasm;
  ASSERT_TRUE(FindSiteFile(root_, "/a.wasm", "gzip, br", wasm));
  EXPECT_FALSE(wasm.hasTwins);
}

}  // namespace
