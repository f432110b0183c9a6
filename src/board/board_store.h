// Where the board keeps its runs: one small interface, on SQLite or on PostgreSQL. Every call
// may come from any worker thread; a failing database throws std::runtime_error.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/board_hash.h"

// A verified run to add.
struct NewRun {
  uint8_t mode = 0;
  std::string name;
  int32_t score = 0;
  uint32_t frames = 0;
  int64_t submittedMs = 0;  // milliseconds since 1970-01-01 UTC
  ReplayHash hash{};        // the run's identity: HashGame of its replay
  std::vector<uint8_t> replay;
};

// A run's row as shown.
struct RunRow {
  int64_t id = 0;
  uint8_t mode = 0;
  std::string name;
  int32_t score = 0;
  uint32_t frames = 0;
  int64_t submittedMs = 0;
  int64_t rank = 0;  // 1 for the best of its mode; ties go to the earlier submission
};

class BoardStore {
 public:
  virtual ~BoardStore() = default;
  // Adds a run and commits it. false when a run with the same identity is already on the board;
  // true with the new run's id and rank once it is committed.
  virtual bool AddRun(const NewRun& run, int64_t& id, int64_t& rank) = 0;
  // Adds many runs in one transaction, without ranks (filling a board for measurements: a run
  // without replay bytes gets no replay row). Runs whose identity is taken are left out.
  virtual void ImportRuns(const std::vector<NewRun>& runs) = 0;
  // Whether a run with this identity (the game, HashGame) is on the board.
  virtual bool HasHash(const ReplayHash& hash) = 0;
  // Up to limit rows of a mode's board from offset, best first, with their ranks.
  virtual std::vector<RunRow> Board(uint8_t mode, int limit, int64_t offset) = 0;
  // The runs of a mode on the board.
  virtual int64_t CountRuns(uint8_t mode) = 0;
  // One run's row with its rank; false when there is none.
  virtual bool FindRun(int64_t id, RunRow& row) = 0;
  // One run's replay file; false when there is none.
  virtual bool FindReplay(int64_t id, std::vector<uint8_t>& bytes) = 0;
  // Answers when the database does.
  virtual void Ping() = 0;
  // The database's own check of its files and constraints; "" when it passes, else what failed.
  virtual std::string CheckIntegrity() = 0;
  // Writes and commits one small row: "" when the database took it, else why not in one line
  // (a full disk, a database that takes no writes, one that does not answer). Never throws.
  virtual std::string CheckWrite() = 0;
};

// Opens the store named by db: a postgresql:// or postgres:// address, else a SQLite file.
// Creates or upgrades the schema. connections is how many calls may run at once.
std::unique_ptr<BoardStore> OpenBoardStore(const std::string& db, int connections);
