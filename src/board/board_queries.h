// The board's statements, written once for both databases: parameters as ?1, ?2, ... (SQLite's
// form), turned into $1, $2, ... for PostgreSQL.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "board/board_schema.h"

struct BoardQueries {
  // ?1 mode, ?2 name, ?3 score, ?4 frames, ?5 submitted, ?6 hash, ?7 status, ?8 reason; the new
  // id, or no row when the hash is taken.
  std::string insertRun;
  std::string insertReplay;  // ?1 id, ?2 bytes
  std::string countScore;    // ?1 mode, ?2 score: one more run of that score
  std::string countBlock;    // ?1 mode, ?2 score: one more run in that score's block
  std::string uncountScore;  // ?1 mode, ?2 score: one run less of that score
  std::string uncountBlock;  // ?1 mode, ?2 score: one run less in that score's block
  std::string rank;          // ?1 mode, ?2 score, ?3 id: the rank of a ranked run
  std::string hasHash;       // ?1 hash: a row when it is taken
  std::string hashOwner;     // ?1 hash: the id of the run holding it
  std::string setHash;       // ?1 id, ?2 hash: a run's identity changed
  // ?1 after, ?2 limit: up to limit runs with replays, id and bytes, in id order from after on
  std::string storedReplays;
  std::string boardTop;   // ?1 mode, ?2 limit: the first page
  std::string boardFrom;  // ?1 mode, ?2 offset, ?3 limit: a page from offset runs on
  // The same page in three cheap steps, for a database in the server's own process (no round
  // trips to save): the counts by block, then by score, walked best first, then the rows.
  std::string blockCounts;    // ?1 mode: block and runs, best block first
  std::string scoreCounts;    // ?1 mode, ?2 block: the block's scores and runs, best first
  std::string boardAtScore;   // ?1 mode, ?2 score, ?3 limit, ?4 skip: a page from a score on
  std::string count;          // ?1 mode: the runs on a board
  std::string findRun;        // ?1 id
  std::string findReplay;     // ?1 id
  std::string byStatus;       // ?1 mode, ?2 status, ?3 limit, ?4 offset: runs best first
  std::string byName;         // ?1 name: its runs in id order
  std::string setStatus;      // ?1 id, ?2 status, ?3 reason
  std::string setName;        // ?1 id, ?2 name
  std::string insertTicket;   // ?1 hash, ?2 mode, ?3 seed, ?4 dealt
  std::string forgetTickets;  // ?1 dealt: unspent tickets dealt before it deleted
  std::string findTicket;     // ?1 hash: mode, seed, dealt, the run that spent it (0: none)
  std::string spendTicket;    // ?1 hash, ?2 run: one row changed when it was unspent
  std::string insertAudit;    // ?1 at, ?2 who, ?3 action, ?4 run, ?5 detail
  std::string writeHealth;    // the health row written once more
  // Checks of what the schema promises, each counting what breaks it, with what it means.
  std::vector<std::pair<std::string, std::string>> checks;
};

// The statements in dialect.
BoardQueries MakeBoardQueries(SqlDialect dialect);
