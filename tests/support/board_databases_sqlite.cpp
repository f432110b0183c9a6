// Board databases as SQLite files in one temporary folder, removed at exit.
#include <filesystem>

#include "support/board_databases.h"
#include "support/test_env.h"

namespace test_support {
namespace {

struct Folder {
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path = MakeTempFolder("board-sqlite");
};

}  // namespace

const char* BoardDatabaseKind() {
  return "SQLite";
}

std::string NewBoardDatabase(const std::string& stem) {
  static Folder folder;
  return (folder.path / (stem + ".sqlite")).string();
}

}  // namespace test_support
