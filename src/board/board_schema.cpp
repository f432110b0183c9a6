// The migrations, written once with a few types named per dialect, and the identities one of
// them gives the runs already stored.
#include "board/board_schema.h"

#include "board/board_hash.h"

namespace {

// Each migration's statements, with {key} for a type that differs: {serial} the id column,
// {bytes} a byte string, {bigint} a 64-bit integer.
const std::vector<BoardMigration> kMigrations = {
    // 1: runs and their replays, the board's order as an index.
    {{
        "CREATE TABLE runs ("
        " id {serial},"
        " mode SMALLINT NOT NULL CHECK (mode IN (0, 1)),"
        " name TEXT NOT NULL,"
        " score INTEGER NOT NULL CHECK (score >= 0),"
        " frames INTEGER NOT NULL CHECK (frames > 0),"
        " submitted {bigint} NOT NULL,"
        " hash {bytes} NOT NULL UNIQUE)",
        "CREATE TABLE replays ("
        " id {bigint} PRIMARY KEY REFERENCES runs (id),"
        " bytes {bytes} NOT NULL)",
        "CREATE INDEX runs_board ON runs (mode, score DESC, id)",
    }},
    // 2: the runs of each score, for ranks and deep pages without counting the runs above.
    {{
        "CREATE TABLE score_counts ("
        " mode SMALLINT NOT NULL,"
        " score INTEGER NOT NULL,"
        " runs {bigint} NOT NULL,"
        " PRIMARY KEY (mode, score))",
        "INSERT INTO score_counts (mode, score, runs)"
        " SELECT mode, score, COUNT(*) FROM runs GROUP BY mode, score",
    }},
    // 3: the runs of each block of 256 scores, so that a rank or a page start reads a few
    // blocks and one block's scores instead of every score above.
    {{
        "CREATE TABLE score_blocks ("
        " mode SMALLINT NOT NULL,"
        " block INTEGER NOT NULL,"
        " runs {bigint} NOT NULL,"
        " PRIMARY KEY (mode, block))",
        "INSERT INTO score_blocks (mode, block, runs)"
        " SELECT mode, score / 256, COUNT(*) FROM runs GROUP BY mode, score / 256",
    }},
    // 4: a run's hash is its game's identity (HashGame), no longer the hash of its file's
    // bytes, so that one game sent in another encoding is found on the board. The store
    // computes it for every run with replay bytes (see GameIdentity).
    {{}, MigrationWork::kGameIdentities},
    // 5: one row that the health check writes and commits, to find a write path that fails
    // (a full disk, a database that takes no more writes) before a run does.
    {{
        "CREATE TABLE health ("
        " id SMALLINT PRIMARY KEY CHECK (id = 1),"
        " writes {bigint} NOT NULL)",
        "INSERT INTO health (id, writes) VALUES (1, 0)",
    }},
    // 6: tickets, the server's own starts (kept by the SHA-256 of their text, never the text:
    // it is a bearer secret), and each run's status: ranked (0), free (1), held for review (2)
    // or removed (3), with why. Runs stored before tickets came from no start of the server's:
    // they are free, and the rank counts, of ranked runs only, start empty. The board's order
    // is kept per status. Operators' changes are written to an audit table.
    {{
        "CREATE TABLE tickets ("
        " hash {bytes} PRIMARY KEY,"
        " mode SMALLINT NOT NULL CHECK (mode IN (0, 1)),"
        " seed {bigint} NOT NULL,"
        " dealt {bigint} NOT NULL,"
        " run {bigint} REFERENCES runs (id))",
        "CREATE INDEX tickets_dealt ON tickets (dealt)",
        // One statement over two lines, not two statements missing a comma:
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "ALTER TABLE runs ADD COLUMN status SMALLINT NOT NULL DEFAULT 1 "
        "CHECK (status IN (0, 1, 2, 3))",
        "ALTER TABLE runs ADD COLUMN reason TEXT NOT NULL DEFAULT ''",
        "UPDATE runs SET reason = 'no ticket'",
        "DROP INDEX runs_board",
        "CREATE INDEX runs_board ON runs (mode, status, score DESC, id)",
        "CREATE INDEX runs_name ON runs (name)",
        "DELETE FROM score_counts",
        "DELETE FROM score_blocks",
        "CREATE TABLE audit ("
        " id {serial},"
        " at {bigint} NOT NULL,"
        " who TEXT NOT NULL,"
        " action TEXT NOT NULL,"
        " run {bigint} NOT NULL REFERENCES runs (id),"
        " detail TEXT NOT NULL)",
    }},
};

std::string Fill(std::string text, SqlDialect dialect) {
  const bool sqlite = dialect == SqlDialect::kSqlite;
  const std::pair<const char*, const char*> keys[] = {
      {"{serial}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY"},
      {"{bytes}", sqlite ? "BLOB" : "BYTEA"},
      {"{bigint}", sqlite ? "INTEGER" : "BIGINT"},
  };
  for (const auto& [key, value] : keys) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, std::string(key).size(), value);
    }
  }
  return text;
}

}  // namespace

std::vector<BoardMigration> BoardMigrations(SqlDialect dialect) {
  std::vector<BoardMigration> out;
  for (const auto& migration : kMigrations) {
    out.push_back({{}, migration.work});
    for (const std::string& statement : migration.statements) {
      out.back().statements.push_back(Fill(statement, dialect));
    }
  }
  return out;
}

// Runs stored before game identities may hold one game twice: the same input sent again in
// another encoding. Both stay on the board, nothing is deleted; the earlier run (the lower id)
// takes the game's identity, and each later one a mark of its own so that identities stay
// unique: the game's identity followed by the run's id, 8 bytes little-endian. A mark is 40
// bytes, so it is never taken for an identity (32) and
// "SELECT id FROM runs WHERE length(hash) = 40" lists the runs that repeat an earlier game.
bool GameIdentity(int64_t id, const std::vector<uint8_t>& bytes,
                  const std::function<int64_t(const std::vector<uint8_t>&)>& owner,
                  std::vector<uint8_t>& identity) {
  ReplayHash game{};
  if (!HashGameFile(bytes.data(), bytes.size(), game)) return false;
  identity.assign(game.begin(), game.end());
  const int64_t holder = owner(identity);
  if (holder == id) return false;
  if (holder != 0) {
    for (int i = 0; i < 8; ++i) {
      identity.push_back(static_cast<uint8_t>(static_cast<uint64_t>(id) >> (8 * i)));
    }
  }
  return true;
}

int BoardSchemaVersion() {
  return static_cast<int>(kMigrations.size());
}
