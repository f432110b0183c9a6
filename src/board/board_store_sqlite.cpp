// SQLite: every statement prepared once per connection, values bound, never spliced in; new
// runs committed in groups.
#include "board/board_store_sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

#include "board/board_admit.h"
#include "board/board_group_commit.h"
#include "board/board_pool.h"
#include "board/board_queries.h"
#include "board/board_schema.h"

namespace {

// Stores runs, their replays and run counts in a SQLite file, and answers ranks and board pages
// from it. Opening the store first migrates the schema on a connection of its own, then fills a
// pool with connections that hold their statements prepared. A call borrows a connection, binds
// values, steps through the rows and resets the statement before the connection goes back. Writes
// begin with BEGIN IMMEDIATE and wait up to 10 seconds for another writer; reads that need several
// statements share one transaction. Failures surface as std::runtime_error, and a Transaction left
// without its Commit rolls back.
constexpr int kBusyTimeoutMs = 10000;

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  // sqlite3_errmsg describes the latest call on db, so this must run before another SQLite call on
  // the same connection.
  throw std::runtime_error("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement, reset and cleared of its values after each use.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK) {
      Fail(db, std::string("preparing ") + sql);
    }
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Starts a use: binds from 1 on.
  Statement& Use() {
    // The reset comes first because SQLite refuses to bind to a statement that is still mid-run.
    // Clearing also drops pointers left by earlier SQLITE_STATIC binds.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    next_ = 1;
    return *this;
  }
  Statement& Bind(int64_t v) {
    Check(sqlite3_bind_int64(s_, next_++, v));
    return *this;
  }
  Statement& Bind(const std::string& v) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so v must outlive the run of
    // the statement.
    Check(sqlite3_bind_text(s_, next_++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    return *this;
  }
  Statement& Bind(const uint8_t* data, size_t size) {
    Check(sqlite3_bind_blob64(s_, next_++, data, size, SQLITE_STATIC));
    return *this;
  }
  // The next row: true while there is one.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "running a statement");
  }
  void Run() {
    // Running to the end and resetting ends the statement's read or write. The row's values are
    // gone afterwards, so callers read them before Run.
    while (Step()) {
    }
    sqlite3_reset(s_);
  }
  int64_t Int(int column) { return sqlite3_column_int64(s_, column); }
  std::string Text(int column) {
    // The text is fetched before its length, so sqlite3_column_bytes counts the UTF-8 form. NULL
    // becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s_, column));
    return text ? std::string(text, sqlite3_column_bytes(s_, column)) : std::string();
  }
  std::vector<uint8_t> Bytes(int column) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s_, column));
    // SQLite gives a null pointer for a zero-length blob as well as for NULL; both become an empty
    // vector.
    return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(s_, column))
                : std::vector<uint8_t>();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_, "binding a value");
  }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
  int next_ = 1;
};

void Exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

// Rolls back a transaction that did not reach its commit.
class Transaction {
 public:
  // If BEGIN throws, the destructor does not run, so no ROLLBACK follows a transaction that did
  // not open.
  Transaction(sqlite3* db, const char* begin) : db_(db) { Exec(db, begin); }
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec(db_, "COMMIT");
    // Reached only when COMMIT succeeded. If it throws, open_ is still true and the destructor
    // rolls back.
    open_ = false;
  }

 private:
  sqlite3* db_;
  bool open_ = true;
};

sqlite3* OpenFile(const std::string& path) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's own locking, so a connection must be used by one thread at a time,
  // which borrowing from the pool provides. NOFOLLOW refuses a path that is a symbolic link.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message belongs to that
    // handle, so it is copied before the close.
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("sqlite: cannot open " + path + ": " + why);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  try {
    // WAL: readers never wait for the writer. FULL: a commit is on the disk before it returns,
    // so a run answered with 201 survives a crash of the machine too.
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    Exec(db, "PRAGMA foreign_keys=ON");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

// Gives every run with replay bytes its game's identity, a few hundred runs at a time.
void GiveGameIdentities(sqlite3* db) {
  constexpr int64_t kBatch = 256;
  const BoardQueries q = MakeBoardQueries(SqlDialect::kSqlite);
  Statement read(db, q.storedReplays.c_str());
  Statement owner(db, q.hashOwner.c_str());
  Statement set(db, q.setHash.c_str());
  const auto ownerOf = [&owner](const std::vector<uint8_t>& hash) {
    const int64_t id = owner.Use().Bind(hash.data(), hash.size()).Step() ? owner.Int(0) : 0;
    owner.Use();
    return id;
  };
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> batch;
  int64_t after = 0;
  do {
    batch.clear();
    read.Use().Bind(after).Bind(kBatch);
    while (read.Step()) batch.emplace_back(read.Int(0), read.Bytes(1));
    read.Use();
    for (const auto& [id, bytes] : batch) {
      std::vector<uint8_t> identity;
      if (GameIdentity(id, bytes, ownerOf, identity)) {
        set.Use().Bind(id).Bind(identity.data(), identity.size()).Run();
      }
      after = id;
    }
  } while (static_cast<int64_t>(batch.size()) == kBatch);
}

void Migrate(sqlite3* db) {
  Transaction t(db, "BEGIN IMMEDIATE");
  Exec(db, "CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
  int version = 0;
  {
    Statement read(db, "SELECT version FROM board_schema");
    if (read.Use().Step()) {
      version = static_cast<int>(read.Int(0));
    } else {
      Exec(db, "INSERT INTO board_schema (version) VALUES (0)");
    }
  }
  if (version > BoardSchemaVersion()) {
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(BoardSchemaVersion()));
  }
  const auto migrations = BoardMigrations(SqlDialect::kSqlite);
  for (int n = version + 1; n <= BoardSchemaVersion(); ++n) {
    for (const std::string& sql : migrations[n - 1].statements) Exec(db, sql);
    if (migrations[n - 1].work == MigrationWork::kGameIdentities) GiveGameIdentities(db);
  }
  Statement write(db, "UPDATE board_schema SET version = ?");
  write.Use().Bind(BoardSchemaVersion()).Run();
  t.Commit();
}

struct Connection {
  Connection(const std::string& path, const BoardQueries& q)
      : db(OpenFile(path)),
        insertRun(db, q.insertRun.c_str()),
        insertReplay(db, q.insertReplay.c_str()),
        countScore(db, q.countScore.c_str()),
        countBlock(db, q.countBlock.c_str()),
        uncountScore(db, q.uncountScore.c_str()),
        uncountBlock(db, q.uncountBlock.c_str()),
        rank(db, q.rank.c_str()),
        hasHash(db, q.hasHash.c_str()),
        boardTop(db, q.boardTop.c_str()),
        blockCounts(db, q.blockCounts.c_str()),
        scoreCounts(db, q.scoreCounts.c_str()),
        boardAtScore(db, q.boardAtScore.c_str()),
        count(db, q.count.c_str()),
        findRun(db, q.findRun.c_str()),
        findReplay(db, q.findReplay.c_str()),
        writeHealth(db, q.writeHealth.c_str()),
        byStatus(db, q.byStatus.c_str()),
        byName(db, q.byName.c_str()),
        setStatus(db, q.setStatus.c_str()),
        setName(db, q.setName.c_str()),
        insertTicket(db, q.insertTicket.c_str()),
        forgetTickets(db, q.forgetTickets.c_str()),
        findTicket(db, q.findTicket.c_str()),
        spendTicket(db, q.spendTicket.c_str()),
        insertAudit(db, q.insertAudit.c_str()),
        ping(db, "SELECT 1") {}
  ~Connection() { sqlite3_close_v2(db); }

  sqlite3* db;
  Statement insertRun, insertReplay, countScore, countBlock, uncountScore, uncountBlock, rank,
      hasHash, boardTop, blockCounts, scoreCounts, boardAtScore, count, findRun, findReplay,
      writeHealth, byStatus, byName, setStatus, setName, insertTicket, forgetTickets, findTicket,
      spendTicket, insertAudit, ping;
};

RunRow RowFrom(Statement& s) {
  RunRow row;
  row.id = s.Int(0);
  row.mode = static_cast<uint8_t>(s.Int(1));
  row.name = s.Text(2);
  row.score = static_cast<int32_t>(s.Int(3));
  row.frames = static_cast<uint32_t>(s.Int(4));
  row.submittedMs = s.Int(5);
  row.status = static_cast<RunStatus>(s.Int(6));
  row.reason = s.Text(7);
  return row;
}

// Inserts a run and its replay with status and reason, uncounted; false when its hash is taken.
bool InsertRow(Connection& c, const NewRun& run, RunStatus status, const std::string& reason,
               int64_t& id) {
  c.insertRun.Use()
      .Bind(run.mode)
      .Bind(run.name)
      .Bind(run.score)
      .Bind(run.frames)
      .Bind(run.submittedMs)
      .Bind(run.hash.data(), run.hash.size())
      .Bind(static_cast<int64_t>(status))
      .Bind(reason);
  if (!c.insertRun.Step()) return false;
  id = c.insertRun.Int(0);
  c.insertRun.Run();
  if (!run.replay.empty()) {
    c.insertReplay.Use().Bind(id).Bind(run.replay.data(), run.replay.size()).Run();
  }
  return true;
}

int64_t RankOf(Connection& c, uint8_t mode, int32_t score, int64_t id) {
  c.rank.Use().Bind(mode).Bind(score).Bind(id).Step();
  const int64_t rank = c.rank.Int(0);
  c.rank.Use();
  return rank;
}

void CountRun(Connection& c, uint8_t mode, int32_t score, int delta) {
  if (delta > 0) {
    c.countScore.Use().Bind(mode).Bind(score).Run();
    c.countBlock.Use().Bind(mode).Bind(score).Run();
  } else {
    c.uncountScore.Use().Bind(mode).Bind(score).Run();
    c.uncountBlock.Use().Bind(mode).Bind(score).Run();
  }
}

// The store's statements on a connection whose transaction is open.
class SqliteSteps : public BoardSteps {
 public:
  explicit SqliteSteps(Connection& c) : c_(c) {}
  bool FindTicket(const ReplayHash& hash, TicketRow& ticket) override {
    Statement& s = c_.findTicket.Use().Bind(hash.data(), hash.size());
    const bool found = s.Step();
    if (found) {
      ticket.mode = static_cast<uint8_t>(s.Int(0));
      ticket.seed = static_cast<uint32_t>(s.Int(1));
      ticket.dealtMs = s.Int(2);
      ticket.spentBy = s.Int(3);
    }
    s.Use();
    return found;
  }
  int64_t RankOf(uint8_t mode, int32_t score, int64_t id) override {
    return ::RankOf(c_, mode, score, id);
  }
  bool Insert(const NewRun& run, RunStatus status, const std::string& reason,
              int64_t& id) override {
    return InsertRow(c_, run, status, reason, id);
  }
  bool Spend(const ReplayHash& ticket, int64_t id) override {
    c_.spendTicket.Use().Bind(ticket.data(), ticket.size()).Bind(id).Run();
    return sqlite3_changes(c_.db) == 1;
  }
  bool Find(int64_t id, RunRow& row) override {
    const bool found = c_.findRun.Use().Bind(id).Step();
    if (found) row = RowFrom(c_.findRun);
    c_.findRun.Use();
    return found;
  }
  void SetStatus(int64_t id, RunStatus status, const std::string& reason) override {
    c_.setStatus.Use().Bind(id).Bind(static_cast<int64_t>(status)).Bind(reason).Run();
  }
  void SetName(int64_t id, const std::string& name) override {
    c_.setName.Use().Bind(id).Bind(name).Run();
  }
  void Count(uint8_t mode, int32_t score, int delta) override { CountRun(c_, mode, score, delta); }
  void Audit(int64_t atMs, const std::string& who, const std::string& action, int64_t id,
             const std::string& detail) override {
    c_.insertAudit.Use().Bind(atMs).Bind(who).Bind(action).Bind(id).Bind(detail).Run();
  }

 private:
  Connection& c_;
};

class SqliteBoardStore : public BoardStore {
 public:
  SqliteBoardStore(const std::string& path, int connections) {
    sqlite3* first = OpenFile(path);
    try {
      // Migration comes before the pool is filled, because a Connection prepares its statements at
      // once and that fails if their tables do not exist.
      Migrate(first);
    } catch (...) {
      sqlite3_close(first);
      throw;
    }
    sqlite3_close(first);
    for (int i = 0; i < connections; ++i) pool_.Add(std::make_unique<Connection>(path, q_));
  }

  bool AddRun(const NewRun& run, AddedRun& out) override {
    Added added{&run, false, {}};
    commits_.Submit(added, [this](const std::vector<Added*>& batch) {
      auto c = pool_.Borrow();
      Transaction t(c->db, "BEGIN IMMEDIATE");
      SqliteSteps steps(*c);
      for (Added* a : batch) a->inserted = AdmitRun(steps, *a->run, a->out);
      t.Commit();
    });
    out = added.out;
    return added.inserted;
  }

  void ImportRuns(const std::vector<NewRun>& runs) override {
    auto c = pool_.Borrow();
    Transaction t(c->db, "BEGIN IMMEDIATE");
    for (const NewRun& run : runs) {
      int64_t id = 0;
      if (InsertRow(*c, run, RunStatus::kRanked, "", id)) CountRun(*c, run.mode, run.score, 1);
    }
    t.Commit();
  }

  void DealTicket(const ReplayHash& hash, uint8_t mode, uint32_t seed, int64_t dealtMs,
                  int64_t forgetBeforeMs) override {
    auto c = pool_.Borrow();
    Transaction t(c->db, "BEGIN IMMEDIATE");
    c->forgetTickets.Use().Bind(forgetBeforeMs).Run();
    c->insertTicket.Use()
        .Bind(hash.data(), hash.size())
        .Bind(mode)
        .Bind(static_cast<int64_t>(seed))
        .Bind(dealtMs)
        .Run();
    t.Commit();
  }

  std::vector<RunRow> Runs(uint8_t mode, RunStatus status, int limit, int64_t offset) override {
    if (status == RunStatus::kRanked) return Board(mode, limit, offset);
    auto c = pool_.Borrow();
    std::vector<RunRow> rows;
    Statement& s =
        c->byStatus.Use().Bind(mode).Bind(static_cast<int64_t>(status)).Bind(limit).Bind(offset);
    while (s.Step()) rows.push_back(RowFrom(s));
    s.Use();
    return rows;
  }

  std::vector<RunRow> RunsNamed(const std::string& name) override {
    auto c = pool_.Borrow();
    Transaction t(c->db, "BEGIN");
    std::vector<RunRow> rows;
    Statement& s = c->byName.Use().Bind(name);
    while (s.Step()) rows.push_back(RowFrom(s));
    s.Use();
    for (RunRow& row : rows) {
      if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
    }
    t.Commit();
    return rows;
  }

  std::string ChangeRun(int64_t id, RunChange change, const std::string& text,
                        const std::string& who, int64_t atMs) override {
    auto c = pool_.Borrow();
    Transaction t(c->db, "BEGIN IMMEDIATE");
    SqliteSteps steps(*c);
    std::string error = ChangeStoredRun(steps, id, change, text, who, atMs);
    if (error.empty()) t.Commit();
    return error;
  }

  bool HasHash(const ReplayHash& hash) override {
    auto c = pool_.Borrow();
    const bool found = c->hasHash.Use().Bind(hash.data(), hash.size()).Step();
    c->hasHash.Use();
    return found;
  }

  std::vector<RunRow> Board(uint8_t mode, int limit, int64_t offset) override {
    auto c = pool_.Borrow();
    std::vector<RunRow> rows;
    // A deep page is walked here rather than summed in one statement: in this process the
    // three small reads cost less than the one statement's temporary tables. One read
    // transaction keeps the counts and the rows from one snapshot.
    Transaction t(c->db, "BEGIN");
    Statement* page = &c->boardTop;
    if (offset == 0) {
      page->Use().Bind(mode).Bind(limit);
    } else {
      int64_t block = 0, blockSkip = 0, score = 0, skip = 0;
      // Narrows offset to a block, then to a score inside it. With offset 250 and blocks of 100
      // and 200 runs, the second block is found with blockSkip 150; if its scores have 120 and 80
      // runs, the second score is found with skip 30. The || matters: block is set before it is
      // bound.
      if (!WalkCounts(c->blockCounts.Use().Bind(mode), offset, block, blockSkip) ||
          !WalkCounts(c->scoreCounts.Use().Bind(mode).Bind(block), blockSkip, score, skip)) {
        return rows;
      }
      page = &c->boardAtScore;
      page->Use().Bind(mode).Bind(score).Bind(limit).Bind(skip);
    }
    while (page->Step()) {
      rows.push_back(RowFrom(*page));
      // The size already includes this row, so the first row at offset 20 gets rank 21.
      rows.back().rank = offset + static_cast<int64_t>(rows.size());
    }
    page->Use();
    t.Commit();
    return rows;
  }

  int64_t CountRuns(uint8_t mode) override {
    auto c = pool_.Borrow();
    c->count.Use().Bind(mode).Step();
    const int64_t n = c->count.Int(0);
    c->count.Use();
    return n;
  }

  bool FindRun(int64_t id, RunRow& row) override {
    auto c = pool_.Borrow();
    Transaction t(c->db, "BEGIN");  // the row and its rank from one snapshot
    if (!c->findRun.Use().Bind(id).Step()) return false;
    row = RowFrom(c->findRun);
    c->findRun.Use();
    if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
    t.Commit();
    return true;
  }

  bool FindReplay(int64_t id, std::vector<uint8_t>& bytes) override {
    auto c = pool_.Borrow();
    if (!c->findReplay.Use().Bind(id).Step()) return false;
    bytes = c->findReplay.Bytes(0);
    c->findReplay.Use();
    return true;
  }

  void Ping() override {
    auto c = pool_.Borrow();
    c->ping.Use().Run();
  }

  std::string CheckIntegrity() override {
    auto c = pool_.Borrow();
    std::string problems;
    auto add = [&](const std::string& problem) {
      problems += (problems.empty() ? "" : "; ") + problem;
    };
    for (const char* check : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
      Statement s(c->db, check);
      s.Use();
      while (s.Step()) {
        // integrity_check answers a single "ok" when all is well, while foreign_key_check answers
        // no rows; for a broken reference, column 0 is the table's name.
        if (s.Text(0) != "ok") add(s.Text(0));
      }
    }
    for (const auto& [sql, what] : q_.checks) {
      Statement s(c->db, sql.c_str());
      s.Use().Step();
      // A check's first column is a number, where 0 means nothing to report. An empty result
      // string therefore means no check found a problem.
      if (s.Int(0) != 0) add(std::to_string(s.Int(0)) + " " + what);
    }
    return problems;
  }

  std::string CheckWrite() override {
    try {
      auto c = pool_.Borrow();
      // Committed, not rolled back: on a full disk a transaction rolled back writes no file
      // and fails nothing. The commit appends the row's page to the log and flushes it.
      Transaction t(c->db, "BEGIN IMMEDIATE");
      c->writeHealth.Use().Run();
      if (sqlite3_changes(c->db) != 1) return "the health row is missing";
      t.Commit();
      return "";
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "the write failed";
    }
  }

 private:
  // Steps through (key, runs) rows, best key first, until offset runs are passed: the key of
  // the run at offset and how many runs of that key come before it. false when there are no
  // more than offset runs.
  static bool WalkCounts(Statement& counts, int64_t offset, int64_t& key, int64_t& skip) {
    int64_t before = 0;
    bool found = false;
    while (!found && counts.Step()) {
      const int64_t runs = counts.Int(1);
      // Strictly greater, so an offset equal to the total finds nothing and Board returns an empty
      // page.
      if (before + runs > offset) {
        key = counts.Int(0);
        skip = offset - before;
        found = true;
      }
      before += runs;
    }
    counts.Use();
    return found;
  }

  // A run on its way in: what AddRun gives the batch and gets back.
  struct Added {
    const NewRun* run;
    bool inserted = false;
    AddedRun out;
  };

  const BoardQueries q_ = MakeBoardQueries(SqlDialect::kSqlite);
  ConnectionPool<Connection> pool_;
  // One commit (and one flush to the disk) for the runs that arrive while another commits.
  GroupCommit<Added> commits_{256};
};

}  // namespace

std::unique_ptr<BoardStore> OpenSqliteBoardStore(const std::string& path, int connections) {
  return std::make_unique<SqliteBoardStore>(path, connections);
}
