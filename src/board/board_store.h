// Where the board keeps its runs: one small interface, on SQLite or on PostgreSQL. Every call
// may come from any worker thread; a failing database throws std::runtime_error.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/board_hash.h"

// Where a run stands. Only ranked runs are on a mode's board and counted in its ranks.
enum class RunStatus : uint8_t {
  kRanked = 0,   // on the board
  kFree = 1,     // played as recorded, but not from a ticket of the server's (listed apart)
  kHeld = 2,     // would enter the top of the board: waits for an operator
  kRemoved = 3,  // taken off every list by an operator; its replay stays
};

// "ranked", "free", "held" or "removed".
const char* RunStatusName(RunStatus status);

// A verified run to add.
struct NewRun {
  uint8_t mode = 0;
  std::string name;
  int32_t score = 0;
  uint32_t frames = 0;
  int64_t submittedMs = 0;  // milliseconds since 1970-01-01 UTC: when it arrived
  ReplayHash hash{};        // the run's identity: HashGame of its replay
  std::vector<uint8_t> replay;
  // The ticket its replay names (TicketHash of its text) and the seed it plays from; without a
  // ticket the run is free.
  bool hasTicket = false;
  ReplayHash ticket{};
  uint32_t seed = 0;
  int64_t ticketLifeMs = 900000;  // how long a ticket waits unused
  int reviewTop = 10;             // a ranked run that would enter this top is held; 0: none
};

// A run's row as shown.
struct RunRow {
  int64_t id = 0;
  uint8_t mode = 0;
  std::string name;
  int32_t score = 0;
  uint32_t frames = 0;
  int64_t submittedMs = 0;
  int64_t rank = 0;  // 1 for the best of its mode; ties go to the earlier submission; 0 unranked
  RunStatus status = RunStatus::kRanked;
  std::string reason;  // why it is free or removed
};

// What storing a run gave.
struct AddedRun {
  int64_t id = 0;
  int64_t rank = 0;  // ranked runs only
  RunStatus status = RunStatus::kFree;
  std::string reason;
};

// An operator's change to a run.
enum class RunChange { kRelease, kRemove, kRename };

class BoardStore {
 public:
  virtual ~BoardStore() = default;
  // Adds a run and commits it, ranked, free or held as AdmitRun decides (its ticket spent in the
  // same transaction). false when a run with the same identity is already on the board; true
  // with the new run's id, status and rank once it is committed.
  virtual bool AddRun(const NewRun& run, AddedRun& added) = 0;
  // Adds many runs in one transaction, ranked, without tickets or ranks given back (filling a
  // board for measurements: a run without replay bytes gets no replay row). Runs whose identity
  // is taken are left out.
  virtual void ImportRuns(const std::vector<NewRun>& runs) = 0;
  // Stores a dealt ticket by its hash, and forgets the unspent ones dealt before forgetBeforeMs.
  virtual void DealTicket(const ReplayHash& hash, uint8_t mode, uint32_t seed, int64_t dealtMs,
                          int64_t forgetBeforeMs) = 0;
  // Up to limit runs of a mode with status from offset, best first; ranks only for ranked ones.
  virtual std::vector<RunRow> Runs(uint8_t mode, RunStatus status, int limit, int64_t offset) = 0;
  // Every run under name, in the order they came.
  virtual std::vector<RunRow> RunsNamed(const std::string& name) = 0;
  // An operator's change in one transaction with its audit row (who, atMs, why): release a held
  // run, remove a run (text: why), or rename it (text: the new name). "" when done, else why not.
  virtual std::string ChangeRun(int64_t id, RunChange change, const std::string& text,
                                const std::string& who, int64_t atMs) = 0;
  // Whether a run with this identity (the game, HashGame) is stored.
  virtual bool HasHash(const ReplayHash& hash) = 0;
  // Up to limit rows of a mode's board (its ranked runs) from offset, best first, with ranks.
  virtual std::vector<RunRow> Board(uint8_t mode, int limit, int64_t offset) = 0;
  // The ranked runs of a mode.
  virtual int64_t CountRuns(uint8_t mode) = 0;
  // One run's row with its status (and its rank when ranked); false when there is none.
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
