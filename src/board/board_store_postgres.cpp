// PostgreSQL through libpq: every statement prepared by name on each connection, values sent
// as parameters (the replay and its hash in binary), never spliced in.
#include "board/board_store_postgres.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>

#include "board/board_admit.h"
#include "board/board_pool.h"
#include "board/board_queries.h"
#include "board/board_schema.h"

namespace {

// Any number taken by the board's migration lock (pg_advisory_xact_lock).
constexpr long long kMigrationLock = 0x4b42524400000001LL;

// One statement and the name that Connection::Run calls it by. A name used in Run must stand in
// the list below, or the call fails when it is made.
struct Prepared {
  const char* name;
  std::string sql;
};

// The statements each connection prepares, by name.
const std::vector<Prepared>& Statements() {
  // Built once, on first use, and shared by every connection; C++ makes the initialization of a
  // local static thread-safe. The strings live until the program ends, so Prepare and Revive can
  // pass their c_str() at any time.
  static const std::vector<Prepared> statements = [] {
    const BoardQueries q = MakeBoardQueries(SqlDialect::kPostgres);
    return std::vector<Prepared>{
        {"insert_run", q.insertRun},       {"insert_replay", q.insertReplay},
        {"count_score", q.countScore},     {"count_block", q.countBlock},
        {"uncount_score", q.uncountScore}, {"uncount_block", q.uncountBlock},
        {"by_status", q.byStatus},         {"by_name", q.byName},
        {"set_status", q.setStatus},       {"set_name", q.setName},
        {"insert_ticket", q.insertTicket}, {"forget_tickets", q.forgetTickets},
        {"find_ticket", q.findTicket},     {"spend_ticket", q.spendTicket},
        {"insert_audit", q.insertAudit},   {"rank", q.rank},
        {"has_hash", q.hasHash},           {"board_top", q.boardTop},
        {"board_from", q.boardFrom},       {"count", q.count},
        {"find_run", q.findRun},           {"find_replay", q.findReplay},
        {"write_health", q.writeHealth},   {"ping", "SELECT 1"},
    };
  }();
  return statements;
}

// A result, cleared when it goes.
class Result {
 public:
  // Takes ownership of r. Copying is deleted because two owners would clear the same result twice.
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ExecStatusType Status() const { return PQresultStatus(r_); }
  PGresult* Get() const { return r_; }
  int Rows() const { return PQntuples(r_); }
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
  }
  // Reads a column sent as text, so it does not fit a result asked for in binary. An SQL NULL
  // comes as an empty string and reads as 0.
  int64_t Int(int row, int column) const {
    return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10);
  }
  // Gives the bytes as sent, so the query must ask for binary results: in text form a bytea column
  // would arrive as its escaped text instead.
  std::vector<uint8_t> Bytes(int row, int column) const {
    const auto* data = reinterpret_cast<const uint8_t*>(PQgetvalue(r_, row, column));
    return std::vector<uint8_t>(data, data + PQgetlength(r_, row, column));
  }

 private:
  PGresult* r_;
};

// Parameters of one call: text for numbers and names, binary for byte strings.
class Params {
 public:
  Params& Add(int64_t v) { return Add(std::to_string(v)); }
  // The four vectors grow together, one entry per parameter, so that index i means the same
  // parameter in each. Format 0 marks text, for which libpq ignores the length.
  Params& Add(std::string v) {
    owned_.push_back(std::move(v));
    lengths_.push_back(static_cast<int>(owned_.back().size()));
    formats_.push_back(0);
    binary_.push_back(nullptr);
    return *this;
  }
  // Keeps only the pointer: the caller's bytes must stay alive and unchanged until the statement
  // has run. The empty string added to owned_ keeps the indexes in step.
  Params& Add(const uint8_t* data, size_t size) {
    owned_.emplace_back();
    lengths_.push_back(static_cast<int>(size));
    formats_.push_back(1);
    binary_.push_back(reinterpret_cast<const char*>(data));
    return *this;
  }
  int Count() const { return static_cast<int>(lengths_.size()); }
  // The pointers are gathered only now because adding to owned_ may move its strings, and a short
  // string's bytes move with it. An empty byte string whose data pointer is null falls back to the
  // empty owned_ entry: libpq would take a null pointer for SQL NULL, but this is sent as a value
  // of length 0.
  std::vector<const char*> Values() const {
    std::vector<const char*> values;
    for (size_t i = 0; i < owned_.size(); ++i) {
      values.push_back(binary_[i] ? binary_[i] : owned_[i].c_str());
    }
    return values;
  }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::vector<std::string> owned_;  // read through Values() once every value is added
  std::vector<int> lengths_, formats_;
  std::vector<const char*> binary_;
};

// One libpq connection, used by one borrower at a time. Each call first revives a dropped link,
// then runs, then turns a failed status into std::runtime_error, so callers only handle results
// that succeeded. Query, RunSql and Run return a raw PGresult that the caller must own, which the
// callers do by wrapping it in Result.
class Connection {
 public:
  explicit Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    // PQconnectdb gives an object even when connecting fails. It has to be finished here, since
    // the destructor does not run for a constructor that throws, and the message is copied first
    // because it belongs to that object.
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw std::runtime_error("postgresql: cannot connect: " + OneLine(why));
    }
    // Notices ("already exists, skipping" and the like) are not the server's output.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Prepares the board's statements (after the schema is there).
  void Prepare() {
    for (const Prepared& p : Statements()) {
      // No parameter types are given, so the server infers them from the statement. This is why
      // the tables must exist before preparing.
      Result r(PQprepare(conn_, p.name, p.sql.c_str(), 0, nullptr));
      if (r.Status() != PGRES_COMMAND_OK) Fail(p.name);
    }
  }

  // Runs a fixed statement without parameters.
  void Exec(const char* sql) {
    Revive();
    Result r(PQexec(conn_, sql));
    // Both statuses are success: BEGIN or CREATE gives no rows, while the SELECT that takes the
    // advisory lock gives some.
    if (r.Status() != PGRES_COMMAND_OK && r.Status() != PGRES_TUPLES_OK) Fail(sql);
  }
  // Runs a fixed query without parameters.
  PGresult* Query(const char* sql) {
    Revive();
    PGresult* r = PQexec(conn_, sql);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      // The raw result is cleared before Fail throws, or it would leak. The message is still there
      // afterwards because it is kept by the connection, not by the result.
      PQclear(r);
      Fail(sql);
    }
    return r;
  }
  // Runs a statement with parameters, unprepared; binaryResult asks for the columns in binary.
  PGresult* RunSql(const std::string& sql, const Params& params, bool binaryResult = false) {
    // Serves the migration, whose connection has nothing prepared, and the row lock in ChangeRun.
    // The values vector is a named local because libpq reads through its pointers during the call.
    Revive();
    const std::vector<const char*> values = params.Values();
    return Check(PQexecParams(conn_, sql.c_str(), params.Count(), nullptr, values.data(),
                              params.Lengths(), params.Formats(), binaryResult ? 1 : 0),
                 "a statement");
  }
  // Runs a prepared statement; binaryResult asks for the columns in binary.
  PGresult* Run(const char* name, const Params& params, bool binaryResult = false) {
    Revive();
    const std::vector<const char*> values = params.Values();
    return Check(PQexecPrepared(conn_, name, params.Count(), values.data(), params.Lengths(),
                                params.Formats(), binaryResult ? 1 : 0),
                 name);
  }

 private:
  // libpq ends its messages with a newline and may spread them over several lines; the trailing
  // ones are dropped and the inner ones become spaces.
  static std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text;
  }
  // r when it succeeded; else cleared, and what failed thrown.
  PGresult* Check(PGresult* r, const char* what) {
    // An error must not leave the raw result behind, so it is cleared before the throw; on success
    // ownership passes to the caller.
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      PQclear(r);
      Fail(what);
    }
    return r;
  }
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("postgresql: ") + what + ": " +
                             OneLine(PQerrorMessage(conn_)));
  }
  // A connection the server dropped is made again, with its statements, before the next call.
  void Revive() {
    // PQstatus tells what libpq last saw, without asking the server. The call during which the
    // link breaks therefore still throws, and it is the next one that reconnects.
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) Fail("reconnecting");
    // Prepared statements belong to the server session, so the new one starts with none and each
    // has to be prepared again.
    for (const Prepared& p : Statements()) {
      PGresult* r = PQprepare(conn_, p.name, p.sql.c_str(), 0, nullptr);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) Fail(p.name);
    }
  }

  PGconn* conn_;
};

// A read-only transaction whose statements all see one snapshot.
constexpr const char* kSnapshot = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// Rolls back a transaction that did not reach its commit.
class Transaction {
 public:
  // Declare it after the borrowed connection: locals go in reverse order, so the rollback then
  // runs while the connection is still held.
  explicit Transaction(Connection& c, const char* begin = "BEGIN") : c_(c) { c_.Exec(begin); }
  ~Transaction() {
    // Any way out without Commit lands here, an early return as well as an exception. The
    // rollback's own error is swallowed because a destructor that throws while another exception
    // unwinds would end the program.
    if (!open_) return;
    try {
      c_.Exec("ROLLBACK");
    } catch (const std::exception&) {
      // The connection is gone, and the transaction with it.
    }
  }
  void Commit() {
    c_.Exec("COMMIT");
    // Cleared only after COMMIT succeeded; if that throws, open_ stays true and the destructor
    // still tries to roll back.
    open_ = false;
  }

 private:
  Connection& c_;
  bool open_ = true;
};

// Reads columns by position, so every query passed here must select id, mode, name, score, frames,
// time, status and reason in that order. The rank is left at 0 for the caller to fill in.
RunRow RowFrom(const Result& r, int row) {
  RunRow out;
  out.id = r.Int(row, 0);
  out.mode = static_cast<uint8_t>(r.Int(row, 1));
  out.name = r.Text(row, 2);
  out.score = static_cast<int32_t>(r.Int(row, 3));
  out.frames = static_cast<uint32_t>(r.Int(row, 4));
  out.submittedMs = r.Int(row, 5);
  out.status = static_cast<RunStatus>(r.Int(row, 6));
  out.reason = r.Text(row, 7);
  return out;
}

// Inserts a run and its replay with status and reason, uncounted; false when its hash is taken.
bool InsertRow(Connection& c, const NewRun& run, RunStatus status, const std::string& reason,
               int64_t& id) {
  Result r(c.Run("insert_run", Params()
                                   .Add(run.mode)
                                   .Add(run.name)
                                   .Add(run.score)
                                   .Add(run.frames)
                                   .Add(run.submittedMs)
                                   .Add(run.hash.data(), run.hash.size())
                                   .Add(static_cast<int64_t>(status))
                                   .Add(reason)));
  // A taken hash shows as no returned row rather than as an error, so the transaction stays usable
  // and ImportRuns can go on with the next run.
  if (r.Rows() == 0) return false;
  id = r.Int(0, 0);
  // The replay row needs the id just given, so it comes second, and a run without bytes gets none.
  // The two inserts hold together only inside the caller's transaction.
  if (!run.replay.empty()) {
    Result replay(
        c.Run("insert_replay", Params().Add(id).Add(run.replay.data(), run.replay.size())));
  }
  return true;
}

// Row 0 is read without looking at Rows(), so the rank query must give a row for any input.
// Callers ask only for ranked runs or, through PostgresSteps, for whatever AdmitRun wants to
// place.
int64_t RankOf(Connection& c, uint8_t mode, int32_t score, int64_t id) {
  Result r(c.Run("rank", Params().Add(mode).Add(score).Add(id)));
  return r.Int(0, 0);
}

// Only the sign of delta matters: above 0 adds the run to both tallies, anything else takes it
// out, one run per call. Call it in the transaction that adds the run or changes its status, so
// that the tallies never part from the rows.
void CountRun(Connection& c, uint8_t mode, int32_t score, int delta) {
  Result a(c.Run(delta > 0 ? "count_score" : "uncount_score", Params().Add(mode).Add(score)));
  Result b(c.Run(delta > 0 ? "count_block" : "uncount_block", Params().Add(mode).Add(score)));
}

// The store's statements on a connection whose transaction is open.
class PostgresSteps : public BoardSteps {
 public:
  explicit PostgresSteps(Connection& c) : c_(c) {}
  // Leaves ticket untouched when the hash is unknown. The seed is read as 64 bits and then
  // narrowed, so values above the signed 32-bit range survive.
  bool FindTicket(const ReplayHash& hash, TicketRow& ticket) override {
    Result r(c_.Run("find_ticket", Params().Add(hash.data(), hash.size())));
    if (r.Rows() == 0) return false;
    ticket.mode = static_cast<uint8_t>(r.Int(0, 0));
    ticket.seed = static_cast<uint32_t>(r.Int(0, 1));
    ticket.dealtMs = r.Int(0, 2);
    ticket.spentBy = r.Int(0, 3);
    return true;
  }
  int64_t RankOf(uint8_t mode, int32_t score, int64_t id) override {
    // The leading :: reaches the free function, which this member of the same name would otherwise
    // hide.
    return ::RankOf(c_, mode, score, id);
  }
  bool Insert(const NewRun& run, RunStatus status, const std::string& reason,
              int64_t& id) override {
    return InsertRow(c_, run, status, reason, id);
  }
  bool Spend(const ReplayHash& ticket, int64_t id) override {
    // A second transaction spending the same ticket waits here for the first, then finds it
    // spent and changes no row.
    Result r(c_.Run("spend_ticket", Params().Add(ticket.data(), ticket.size()).Add(id)));
    // PQcmdTuples gives the number of changed rows as text: "1" when this call spent the ticket,
    // "0" when nothing matched.
    return std::string(PQcmdTuples(r.Get())) == "1";
  }
  // The row's rank stays 0 here; a caller that needs it asks RankOf.
  bool Find(int64_t id, RunRow& row) override {
    Result r(c_.Run("find_run", Params().Add(id)));
    if (r.Rows() == 0) return false;
    row = RowFrom(r, 0);
    return true;
  }
  void SetStatus(int64_t id, RunStatus status, const std::string& reason) override {
    Result r(c_.Run("set_status", Params().Add(id).Add(static_cast<int64_t>(status)).Add(reason)));
  }
  void SetName(int64_t id, const std::string& name) override {
    Result r(c_.Run("set_name", Params().Add(id).Add(name)));
  }
  void Count(uint8_t mode, int32_t score, int delta) override { CountRun(c_, mode, score, delta); }
  void Audit(int64_t atMs, const std::string& who, const std::string& action, int64_t id,
             const std::string& detail) override {
    Result r(c_.Run("insert_audit", Params().Add(atMs).Add(who).Add(action).Add(id).Add(detail)));
  }

 private:
  Connection& c_;
};

// Gives every run with replay bytes its game's identity, a few hundred runs at a time.
void GiveGameIdentities(Connection& c) {
  constexpr int64_t kBatch = 256;
  const BoardQueries q = MakeBoardQueries(SqlDialect::kPostgres);
  // Gives the id of the run that holds a hash, or 0 when no run does. It runs in the migration's
  // transaction, so it also sees the hashes set earlier in the same pass.
  const auto ownerOf = [&](const std::vector<uint8_t>& hash) {
    Result r(c.RunSql(q.hashOwner, Params().Add(hash.data(), hash.size())));
    return r.Rows() > 0 ? r.Int(0, 0) : 0;
  };
  int rows = 0;
  int64_t after = 0;
  do {
    // Binary columns: the id as 8 bytes big-endian, the replay's bytes as they are.
    Result batch(c.RunSql(q.storedReplays, Params().Add(after).Add(kBatch), true));
    rows = batch.Rows();
    for (int i = 0; i < rows; ++i) {
      const std::vector<uint8_t> raw = batch.Bytes(i, 0);
      int64_t id = 0;
      // Puts the highest byte first: bytes ending in 01 02 give 1 * 256 + 2 = 258. The shift is
      // done unsigned so that no signed value overflows.
      for (uint8_t b : raw) id = static_cast<int64_t>(static_cast<uint64_t>(id) << 8 | b);
      std::vector<uint8_t> identity;
      if (GameIdentity(id, batch.Bytes(i, 1), ownerOf, identity)) {
        Result set(c.RunSql(q.setHash, Params().Add(id).Add(identity.data(), identity.size())));
      }
      // Moves on even when the hash was left as it was; otherwise the next batch would bring the
      // same runs again.
      after = id;
    }
  } while (rows == kBatch);
}

// Brings the schema up to date in a single transaction. PostgreSQL rolls back table changes too,
// so a step that fails leaves the old schema and the old version number together.
void Migrate(Connection& c) {
  Transaction t(c);
  // Servers starting at once take turns here, before any of them looks at the version. The lock
  // goes with the transaction, and the one that waited then reads the version the first has
  // committed.
  c.Exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")").c_str());
  c.Exec("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
  int version = 0;
  {
    Result r(c.Query("SELECT version FROM board_schema"));
    if (r.Rows() > 0) {
      version = static_cast<int>(r.Int(0, 0));
    } else {
      // A new database gets its one row at version 0, so that every migration runs and the UPDATE
      // at the end has a row to change.
      c.Exec("INSERT INTO board_schema (version) VALUES (0)");
    }
  }
  // A newer schema may hold what this server does not know, so it refuses to start rather than
  // write to it.
  if (version > BoardSchemaVersion()) {
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(BoardSchemaVersion()));
  }
  const auto migrations = BoardMigrations(SqlDialect::kPostgres);
  // The migration to version n stands at index n - 1. A database at version 2 with a server at 4
  // runs n = 3 and 4, which are entries 2 and 3.
  for (int n = version + 1; n <= BoardSchemaVersion(); ++n) {
    for (const std::string& sql : migrations[n - 1].statements) c.Exec(sql.c_str());
    // Runs after the migration's own statements, so it works on the tables as they leave them, and
    // before the next migration begins.
    if (migrations[n - 1].work == MigrationWork::kGameIdentities) GiveGameIdentities(c);
  }
  c.Exec(("UPDATE board_schema SET version = " + std::to_string(BoardSchemaVersion())).c_str());
  t.Commit();
}

// Each method borrows a connection for its own length. Work of several statements runs in a
// Transaction, while a single statement is left to PostgreSQL, which makes it a transaction of its
// own. Database errors leave as exceptions, except from CheckWrite.
class PostgresBoardStore : public BoardStore {
 public:
  PostgresBoardStore(const std::string& conninfo, int connections) {
    {
      // A connection of its own, closed at the end of the block. The migration must be committed
      // before the loop below prepares statements that name its tables.
      Connection first(conninfo);
      Migrate(first);
    }
    for (int i = 0; i < connections; ++i) {
      auto c = std::make_unique<Connection>(conninfo);
      c->Prepare();
      pool_.Add(std::move(c));
    }
  }

  bool AddRun(const NewRun& run, AddedRun& added) override {
    auto c = pool_.Borrow();
    Transaction t(*c);
    PostgresSteps steps(*c);
    // Returning here skips the commit, so whatever AdmitRun wrote before it said no is rolled
    // back.
    if (!AdmitRun(steps, run, added)) return false;
    t.Commit();
    return true;
  }

  void ImportRuns(const std::vector<NewRun>& runs) override {
    auto c = pool_.Borrow();
    Transaction t(*c);
    for (const NewRun& run : runs) {
      int64_t id = 0;
      // Only runs really inserted are counted; a taken hash adds nothing to the tallies. An
      // exception undoes the whole import, since the commit comes after the last run.
      if (InsertRow(*c, run, RunStatus::kRanked, "", id)) CountRun(*c, run.mode, run.score, 1);
    }
    t.Commit();
  }

  void DealTicket(const ReplayHash& hash, uint8_t mode, uint32_t seed, int64_t dealtMs,
                  int64_t forgetBeforeMs) override {
    auto c = pool_.Borrow();
    Transaction t(*c);
    // Old tickets are cleared with every new one, so the table needs no cleaning job of its own.
    // Both changes commit together or not at all.
    Result forgot(c->Run("forget_tickets", Params().Add(forgetBeforeMs)));
    Result dealt(c->Run("insert_ticket", Params()
                                             .Add(hash.data(), hash.size())
                                             .Add(mode)
                                             .Add(static_cast<int64_t>(seed))
                                             .Add(dealtMs)));
    t.Commit();
  }

  std::vector<RunRow> Runs(uint8_t mode, RunStatus status, int limit, int64_t offset) override {
    // Handed over before borrowing, so that one call never holds two connections. The other
    // statuses have no rank, and their rows keep 0.
    if (status == RunStatus::kRanked) return Board(mode, limit, offset);
    auto c = pool_.Borrow();
    std::vector<RunRow> rows;
    const Result page(c->Run(
        "by_status", Params().Add(mode).Add(static_cast<int64_t>(status)).Add(limit).Add(offset)));
    rows.reserve(static_cast<size_t>(page.Rows()));
    for (int i = 0; i < page.Rows(); ++i) rows.push_back(RowFrom(page, i));
    return rows;
  }

  std::vector<RunRow> RunsNamed(const std::string& name) override {
    auto c = pool_.Borrow();
    // The ranks come from further queries, one per ranked run. The snapshot makes them agree with
    // the rows even while other workers add runs.
    Transaction t(*c, kSnapshot);
    std::vector<RunRow> rows;
    const Result page(c->Run("by_name", Params().Add(name)));
    for (int i = 0; i < page.Rows(); ++i) {
      rows.push_back(RowFrom(page, i));
      RunRow& row = rows.back();
      if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
    }
    t.Commit();
    return rows;
  }

  std::string ChangeRun(int64_t id, RunChange change, const std::string& text,
                        const std::string& who, int64_t atMs) override {
    auto c = pool_.Borrow();
    Transaction t(*c);
    PostgresSteps steps(*c);
    // The run's row locked first, so that two changes to one run take turns.
    Result lock(c->RunSql("SELECT 1 FROM runs WHERE id = $1 FOR UPDATE", Params().Add(id)));
    std::string error = ChangeStoredRun(steps, id, change, text, who, atMs);
    // With an error the transaction is left open and rolls back, dropping any change made before
    // the error was found. The row lock is held until then.
    if (error.empty()) t.Commit();
    return error;
  }

  // The answer can be out of date as soon as it is given, because another worker may add the same
  // run. AddRun's insert is what decides.
  bool HasHash(const ReplayHash& hash) override {
    auto c = pool_.Borrow();
    Result r(c->Run("has_hash", Params().Add(hash.data(), hash.size())));
    return r.Rows() > 0;
  }

  std::vector<RunRow> Board(uint8_t mode, int limit, int64_t offset) override {
    auto c = pool_.Borrow();
    std::vector<RunRow> rows;
    // One statement, one round trip: the counts and the rows from one snapshot.
    const Result page(offset == 0
                          ? c->Run("board_top", Params().Add(mode).Add(limit))
                          : c->Run("board_from", Params().Add(mode).Add(offset).Add(limit)));
    for (int i = 0; i < page.Rows(); ++i) {
      rows.push_back(RowFrom(page, i));
      // The rank follows from the position alone: with offset 50 the first row is 51. This holds
      // because the page is ordered best first and has ranked runs only.
      rows.back().rank = offset + i + 1;
    }
    return rows;
  }

  int64_t CountRuns(uint8_t mode) override {
    auto c = pool_.Borrow();
    Result r(c->Run("count", Params().Add(mode)));
    // Read without a look at Rows(), so the query must give a row even for a mode without runs.
    return r.Int(0, 0);
  }

  bool FindRun(int64_t id, RunRow& row) override {
    auto c = pool_.Borrow();
    // The row and its rank come from two queries, and the snapshot keeps a run added between them
    // from shifting the rank. When there is no such run, row is left as it was and the read-only
    // transaction just rolls back.
    Transaction t(*c, kSnapshot);
    Result r(c->Run("find_run", Params().Add(id)));
    if (r.Rows() == 0) return false;
    row = RowFrom(r, 0);
    if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
    t.Commit();
    return true;
  }

  bool FindReplay(int64_t id, std::vector<uint8_t>& bytes) override {
    auto c = pool_.Borrow();
    // Asks for binary results, as Bytes needs, so the replay comes back byte for byte.
    Result r(c->Run("find_replay", Params().Add(id), true));
    if (r.Rows() == 0) return false;
    bytes = r.Bytes(0, 0);
    return true;
  }

  void Ping() override {
    auto c = pool_.Borrow();
    // The result is not looked at: Run throws when the database gives no good answer, and
    // returning is the success.
    Result r(c->Run("ping", Params()));
  }

  std::string CheckIntegrity() override {
    auto c = pool_.Borrow();
    // PostgreSQL checks its constraints as it writes; these read every row and look for what
    // the schema promises.
    std::string problems;
    for (const auto& [sql, what] : MakeBoardQueries(SqlDialect::kPostgres).checks) {
      Result r(c->Query(sql.c_str()));
      // Each check gives a count of offending rows, 0 when all is well. Counts of 2 and 1 read as
      // "2 ...; 1 ...", each followed by its description.
      if (r.Int(0, 0) != 0) problems += (problems.empty() ? "" : "; ") + r.Text(0, 0) + " " + what;
    }
    // Where the amcheck extension is installed, every index of the board checked against its
    // table as well.
    Result amcheck(c->Query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'"));
    // bt_index_check reports damage by raising an error, caught here so that it joins the problems
    // already found instead of replacing them. The error ends the query, so one call names only
    // the first index that fails.
    if (amcheck.Rows() > 0) {
      try {
        Result indexes(
            c->Query("SELECT bt_index_check(indexrelid, true)::text FROM pg_index"
                     " WHERE indrelid IN ('runs'::regclass, 'replays'::regclass)"));
      } catch (const std::exception& e) {
        problems += (problems.empty() ? "" : "; ") + std::string(e.what());
      }
    }
    return problems;
  }

  std::string CheckWrite() override {
    try {
      // Borrowing stands inside the try as well, so a failure to get a connection also becomes a
      // line of text and not an exception.
      auto c = pool_.Borrow();
      // A commit of its own, which returns once the write-ahead log is flushed.
      Result r(c->Run("write_health", Params()));
      // The statement has to change exactly one row. Changing none is no error to PostgreSQL, so
      // the count is tested apart.
      if (std::string(PQcmdTuples(r.Get())) != "1") return "the health row is missing";
      return "";
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "the write failed";
    }
  }

 private:
  ConnectionPool<Connection> pool_;
};

}  // namespace

// Returns only once the schema is current and every connection is open and prepared; a failure in
// any of these leaves as an exception from the constructor.
std::unique_ptr<BoardStore> OpenPostgresBoardStore(const std::string& conninfo, int connections) {
  return std::make_unique<PostgresBoardStore>(conninfo, connections);
}
