// Board databases on one PostgreSQL server started at the first call and stopped at exit;
// each with the amcheck extension, so that the integrity check covers the indexes too.
#include <cstdio>
#include <memory>

#include "support/board_databases.h"
#include "support/postgres_server.h"

namespace test_support {

const char* BoardDatabaseKind() {
  return "PostgreSQL";
}

std::string NewBoardDatabase(const std::string& stem) {
  static std::unique_ptr<PostgresServer> server;
  static bool failed = false;
  if (failed) return "";
  if (!server) {
    server = std::make_unique<PostgresServer>(KESSARIA_POSTGRES_BIN);
    std::string error;
    if (!server->Start(error)) {
      std::fprintf(stderr, "PostgreSQL did not start: %s\n", error.c_str());
      failed = true;
      return "";
    }
  }
  std::string name;
  for (char c : stem) name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  std::string error = server->Exec("postgres", "CREATE DATABASE " + name);
  if (error.empty()) error = server->Exec(name, "CREATE EXTENSION amcheck");
  if (!error.empty()) {
    std::fprintf(stderr, "cannot make database %s: %s\n", name.c_str(), error.c_str());
    return "";
  }
  return server->Address(name);
}

std::string ExecOnBoardDatabase(const std::string& db, const std::string& sql) {
  return ExecAt(db, sql);
}

}  // namespace test_support
