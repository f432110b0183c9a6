// Board databases as SQLite files in one temporary folder, removed at exit.
#include <sqlite3.h>

#include <filesystem>

#include "support/board_databases.h"
#include "support/test_env.h"

namespace test_support {

const char* BoardDatabaseKind() {
  return "SQLite";
}

std::string NewBoardDatabase(const std::string& stem) {
  // Made at the first call and shared by all later ones; the stem alone names the file inside it.
  static const TempFolder folder("board-sqlite");
  return (folder / (stem + ".sqlite")).string();
}

std::string ExecOnBoardDatabase(const std::string& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  std::string error;
  if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK ||
      sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle that carries the message; it is null only when
    // memory ran out. The text is copied before the close frees it.
    error = handle ? sqlite3_errmsg(handle) : "out of memory";
  }
  sqlite3_close(handle);
  return error;
}

}  // namespace test_support
