// The board's schema as numbered migrations, the same for both databases. A version table holds
// the number of the last migration applied.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class SqlDialect { kSqlite, kPostgres };

// What the store itself does in a migration, after its statements, in the same transaction.
enum class MigrationWork {
  kNone,
  // Every run with a replay stored gets its game's identity (HashGame) in place of the hash of
  // its file's bytes; see GameIdentity.
  kGameIdentities,
};

struct BoardMigration {
  std::vector<std::string> statements;
  MigrationWork work = MigrationWork::kNone;
};

// Each migration in order (migration n is element n - 1), in dialect.
std::vector<BoardMigration> BoardMigrations(SqlDialect dialect);
// The schema version this server writes.
int BoardSchemaVersion();
// The identity of stored run id, with replay bytes, in the kGameIdentities migration, which
// takes the runs in the order of their ids; owner gives the id of the run holding an identity
// (0 for none). false when the run keeps the one it has: its bytes are no replay this server
// reads, or it holds its game's identity already.
bool GameIdentity(int64_t id, const std::vector<uint8_t>& bytes,
                  const std::function<int64_t(const std::vector<uint8_t>&)>& owner,
                  std::vector<uint8_t>& identity);
