// Rows of a board are read in its order (score down, then id up: the earlier submission first)
// through the index runs_board. A run's rank and the start of a page deep in the board come
// from score_counts, the number of runs of each score, so that neither counts the runs above.
#include "board/board_queries.h"

namespace {

constexpr const char* kRow = "SELECT id, mode, name, score, frames, submitted FROM runs";

std::string For(std::string sql, SqlDialect dialect) {
  if (dialect == SqlDialect::kPostgres) {
    for (char& c : sql) {
      if (c == '?') c = '$';
    }
  }
  return sql;
}

}  // namespace

BoardQueries MakeBoardQueries(SqlDialect d) {
  BoardQueries q;
  q.insertRun =
      For("INSERT INTO runs (mode, name, score, frames, submitted, hash)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (hash) DO NOTHING RETURNING id",
          d);
  q.insertReplay = For("INSERT INTO replays (id, bytes) VALUES (?1, ?2)", d);
  q.countScore =
      For("INSERT INTO score_counts (mode, score, runs) VALUES (?1, ?2, 1)"
          " ON CONFLICT (mode, score) DO UPDATE SET runs = score_counts.runs + 1",
          d);
  q.rank =
      For("SELECT (SELECT COALESCE(SUM(runs), 0) FROM score_counts WHERE mode = ?1 AND score > ?2)"
          " + (SELECT COUNT(*) FROM runs WHERE mode = ?1 AND score = ?2 AND id < ?3) + 1",
          d);
  q.hasHash = For("SELECT 1 FROM runs WHERE hash = ?1", d);
  q.boardTop = For(std::string(kRow) + " WHERE mode = ?1 ORDER BY score DESC, id LIMIT ?2", d);
  q.scoreCounts =
      For("SELECT score, runs FROM score_counts WHERE mode = ?1 ORDER BY score DESC", d);
  q.boardFrom = For(std::string(kRow) +
                        " WHERE mode = ?1 AND score <= ?2 ORDER BY score DESC, id"
                        " LIMIT ?3 OFFSET ?4",
                    d);
  q.count = For("SELECT COALESCE(SUM(runs), 0) FROM score_counts WHERE mode = ?1", d);
  q.findRun = For(std::string(kRow) + " WHERE id = ?1", d);
  q.findReplay = For("SELECT bytes FROM replays WHERE id = ?1", d);
  q.checks = {
      {"SELECT COUNT(*) FROM runs r WHERE NOT EXISTS (SELECT 1 FROM replays p WHERE p.id = r.id)",
       "runs without a replay"},
      {"SELECT COUNT(*) FROM (SELECT hash FROM runs GROUP BY hash HAVING COUNT(*) > 1) d",
       "hashes on more than one run"},
      {"SELECT COUNT(*) FROM replays WHERE length(bytes) < 2536", "replays cut short"},
      {"SELECT COUNT(*) FROM score_counts c WHERE c.runs <>"
       " (SELECT COUNT(*) FROM runs r WHERE r.mode = c.mode AND r.score = c.score)",
       "scores counted wrong"},
      {"SELECT COUNT(*) FROM runs r WHERE NOT EXISTS"
       " (SELECT 1 FROM score_counts c WHERE c.mode = r.mode AND c.score = r.score)",
       "scores not counted"},
  };
  return q;
}
