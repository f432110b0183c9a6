// The board's schema as numbered migrations, the same for both databases. A version table holds
// the number of the last migration applied.
#pragma once
#include <string>
#include <vector>

enum class SqlDialect { kSqlite, kPostgres };

// The statements of each migration in order (migration n is element n - 1), in dialect.
std::vector<std::vector<std::string>> BoardMigrations(SqlDialect dialect);
// The schema version this server writes.
int BoardSchemaVersion();
