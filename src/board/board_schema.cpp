// The migrations, written once with a few types named per dialect.
#include "board/board_schema.h"

namespace {

// Each migration's statements, with {key} for a type that differs: {serial} the id column,
// {bytes} a byte string, {bigint} a 64-bit integer.
const std::vector<std::vector<std::string>> kMigrations = {
    // 1: runs and their replays, the board's order as an index.
    {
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
    },
    // 2: the runs of each score, for ranks and deep pages without counting the runs above.
    {
        "CREATE TABLE score_counts ("
        " mode SMALLINT NOT NULL,"
        " score INTEGER NOT NULL,"
        " runs {bigint} NOT NULL,"
        " PRIMARY KEY (mode, score))",
        "INSERT INTO score_counts (mode, score, runs)"
        " SELECT mode, score, COUNT(*) FROM runs GROUP BY mode, score",
    },
    // 3: the runs of each block of 256 scores, so that a rank or a page start reads a few
    // blocks and one block's scores instead of every score above.
    {
        "CREATE TABLE score_blocks ("
        " mode SMALLINT NOT NULL,"
        " block INTEGER NOT NULL,"
        " runs {bigint} NOT NULL,"
        " PRIMARY KEY (mode, block))",
        "INSERT INTO score_blocks (mode, block, runs)"
        " SELECT mode, score / 256, COUNT(*) FROM runs GROUP BY mode, score / 256",
    },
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

std::vector<std::vector<std::string>> BoardMigrations(SqlDialect dialect) {
  std::vector<std::vector<std::string>> out;
  for (const auto& migration : kMigrations) {
    out.emplace_back();
    for (const std::string& statement : migration) out.back().push_back(Fill(statement, dialect));
  }
  return out;
}

int BoardSchemaVersion() {
  return static_cast<int>(kMigrations.size());
}
