// Rows of a board (its ranked runs, status 0) are read in its order (score down, then id up: the
// earlier submission first) through the index runs_board, by mode and status. A ranked run's
// rank and the start of a page deep in the board come from score_blocks and score_counts, the
// number of ranked runs in each block of 256 scores and of each score, so that neither counts
// the runs above one by one.
#include "board/board_queries.h"

#include "replay/replay_format.h"

namespace {

constexpr const char* kRow =
    "SELECT id, mode, name, score, frames, submitted, status, reason FROM runs";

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
      For("INSERT INTO runs (mode, name, score, frames, submitted, hash, status, reason)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (hash) DO NOTHING RETURNING id",
          d);
  q.insertReplay = For("INSERT INTO replays (id, bytes) VALUES (?1, ?2)", d);
  q.countScore =
      For("INSERT INTO score_counts (mode, score, runs) VALUES (?1, ?2, 1)"
          " ON CONFLICT (mode, score) DO UPDATE SET runs = score_counts.runs + 1",
          d);
  q.countBlock =
      For("INSERT INTO score_blocks (mode, block, runs) VALUES (?1, CAST(?2 AS INTEGER) / 256, 1)"
          " ON CONFLICT (mode, block) DO UPDATE SET runs = score_blocks.runs + 1",
          d);
  q.uncountScore = For("UPDATE score_counts SET runs = runs - 1 WHERE mode = ?1 AND score = ?2", d);
  q.uncountBlock =
      For("UPDATE score_blocks SET runs = runs - 1 WHERE mode = ?1"
          " AND block = CAST(?2 AS INTEGER) / 256",
          d);
  // Ranked runs in better blocks, better scores in the run's block, earlier runs of its score.
  q.rank =
      For("SELECT (SELECT COALESCE(SUM(runs), 0) FROM score_blocks"
          "   WHERE mode = ?1 AND block > CAST(?2 AS INTEGER) / 256)"
          " + (SELECT COALESCE(SUM(runs), 0) FROM score_counts WHERE mode = ?1 AND score > ?2"
          "   AND score < (CAST(?2 AS BIGINT) / 256 + 1) * 256)"
          " + (SELECT COUNT(*) FROM runs WHERE mode = ?1 AND status = 0 AND score = ?2"
          "   AND id < ?3) + 1",
          d);
  q.hasHash = For("SELECT 1 FROM runs WHERE hash = ?1", d);
  q.hashOwner = For("SELECT id FROM runs WHERE hash = ?1", d);
  q.setHash = For("UPDATE runs SET hash = ?2 WHERE id = ?1", d);
  q.storedReplays =
      For("SELECT r.id, p.bytes FROM runs r JOIN replays p ON p.id = r.id WHERE r.id > ?1"
          " ORDER BY r.id LIMIT ?2",
          d);
  q.boardTop = For(
      std::string(kRow) + " WHERE mode = ?1 AND status = 0 ORDER BY score DESC, id LIMIT ?2", d);
  // A page deep in the board in one statement: the counts by block and then by score, summed
  // best first, find the score of the page's first run and how many runs of that score come
  // before it; the page is read from there.
  q.boardFrom = For(
      "WITH blocks AS (SELECT block, runs, SUM(runs) OVER (ORDER BY block DESC) AS upto"
      "   FROM score_blocks WHERE mode = ?1),"
      " start_block AS (SELECT block, upto - runs AS above FROM blocks WHERE upto > ?2"
      "   ORDER BY block DESC LIMIT 1),"
      " scores AS (SELECT c.score, c.runs,"
      "   b.above + SUM(c.runs) OVER (ORDER BY c.score DESC) AS upto"
      "   FROM score_counts c, start_block b WHERE c.mode = ?1"
      "   AND c.score >= CAST(b.block AS BIGINT) * 256"
      "   AND c.score < (CAST(b.block AS BIGINT) + 1) * 256),"
      " start_score AS (SELECT score, ?2 - (upto - runs) AS skip FROM scores WHERE upto > ?2"
      "   ORDER BY score DESC LIMIT 1) " +
          std::string(kRow) +
          " WHERE mode = ?1 AND status = 0 AND score <= (SELECT score FROM start_score)"
          " ORDER BY score DESC, id LIMIT ?3 OFFSET COALESCE((SELECT skip FROM start_score), 0)",
      d);
  q.blockCounts =
      For("SELECT block, runs FROM score_blocks WHERE mode = ?1 ORDER BY block DESC", d);
  q.scoreCounts =
      For("SELECT score, runs FROM score_counts WHERE mode = ?1"
          " AND score >= CAST(?2 AS BIGINT) * 256 AND score < (CAST(?2 AS BIGINT) + 1) * 256"
          " ORDER BY score DESC",
          d);
  q.boardAtScore = For(std::string(kRow) +
                           " WHERE mode = ?1 AND status = 0 AND score <= ?2"
                           " ORDER BY score DESC, id"
                           " LIMIT ?3 OFFSET ?4",
                       d);
  q.count = For("SELECT COALESCE(SUM(runs), 0) FROM score_counts WHERE mode = ?1", d);
  q.findRun = For(std::string(kRow) + " WHERE id = ?1", d);
  q.findReplay = For("SELECT bytes FROM replays WHERE id = ?1", d);
  q.byStatus = For(std::string(kRow) +
                       " WHERE mode = ?1 AND status = ?2 ORDER BY score DESC, id"
                       " LIMIT ?3 OFFSET ?4",
                   d);
  q.byName = For(std::string(kRow) + " WHERE name = ?1 ORDER BY id", d);
  q.setStatus = For("UPDATE runs SET status = ?2, reason = ?3 WHERE id = ?1", d);
  q.setName = For("UPDATE runs SET name = ?2 WHERE id = ?1", d);
  q.insertTicket = For("INSERT INTO tickets (hash, mode, seed, dealt) VALUES (?1, ?2, ?3, ?4)", d);
  q.forgetTickets = For("DELETE FROM tickets WHERE run IS NULL AND dealt < ?1", d);
  q.findTicket = For("SELECT mode, seed, dealt, COALESCE(run, 0) FROM tickets WHERE hash = ?1", d);
  q.spendTicket = For("UPDATE tickets SET run = ?2 WHERE hash = ?1 AND run IS NULL", d);
  q.insertAudit =
      For("INSERT INTO audit (at, who, action, run, detail) VALUES (?1, ?2, ?3, ?4, ?5)", d);
  q.writeHealth = "UPDATE health SET writes = writes + 1 WHERE id = 1";
  q.checks = {
      {"SELECT COUNT(*) FROM runs r WHERE NOT EXISTS (SELECT 1 FROM replays p WHERE p.id = r.id)",
       "runs without a replay"},
      {"SELECT COUNT(*) FROM (SELECT hash FROM runs GROUP BY hash HAVING COUNT(*) > 1) d",
       "hashes on more than one run"},
      {"SELECT COUNT(*) FROM replays WHERE length(bytes) < " + std::to_string(kReplayMinFixedSize),
       "replays cut short"},
      {"SELECT COUNT(*) FROM score_counts c WHERE c.runs <>"
       " (SELECT COUNT(*) FROM runs r WHERE r.mode = c.mode AND r.score = c.score"
       " AND r.status = 0)",
       "scores counted wrong"},
      {"SELECT COUNT(*) FROM runs r WHERE r.status = 0 AND NOT EXISTS"
       " (SELECT 1 FROM score_counts c WHERE c.mode = r.mode AND c.score = r.score)",
       "scores not counted"},
      {"SELECT COUNT(*) FROM score_blocks b WHERE b.runs <> (SELECT COUNT(*) FROM runs r"
       " WHERE r.mode = b.mode AND r.score >= b.block * 256 AND r.score < (b.block + 1) * 256"
       " AND r.status = 0)",
       "blocks counted wrong"},
      {"SELECT COUNT(*) FROM runs r WHERE r.status = 0 AND NOT EXISTS (SELECT 1 FROM score_blocks b"
       " WHERE b.mode = r.mode AND b.block = r.score / 256)",
       "blocks not counted"},
      {"SELECT COUNT(*) FROM (SELECT run FROM tickets WHERE run IS NOT NULL GROUP BY run"
       " HAVING COUNT(*) > 1) d",
       "runs holding more than one ticket"},
  };
  return q;
}
