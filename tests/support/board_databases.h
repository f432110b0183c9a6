// Fresh, empty board databases for the server's tests: SQLite files in a temporary folder, or
// databases on a PostgreSQL server the tests start themselves. One unit per kind, chosen by
// CMake, behind this header.
#pragma once
#include <string>

namespace test_support {

// The name of the kind of database ("SQLite" or "PostgreSQL").
const char* BoardDatabaseKind();
// A new, empty database for a server's --db, named after stem; "" when it cannot be made.
std::string NewBoardDatabase(const std::string& stem);
// Runs one statement on a database made by NewBoardDatabase; "" or the error.
std::string ExecOnBoardDatabase(const std::string& db, const std::string& sql);

}  // namespace test_support
