// The board's store over SOCI, one for both databases: the board's statements are prepared once
// on each of the pool's sessions and given their values at each call, never spliced in. What
// differs by database is small and said where it is: how a byte string is carried, how a write
// transaction begins, how a deep page is read, and the integrity check.
#include "board/board_store_soci.h"

#include <libpq-fe.h>
#include <soci/connection-pool.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "board/board_admit.h"
#include "board/board_group_commit.h"
#include "board/board_queries.h"

namespace {

// Any number taken by the board's migration lock on PostgreSQL (pg_advisory_xact_lock).
constexpr long long kMigrationLock = 0x4b42524400000001LL;
constexpr int kBusyTimeoutMs = 10000;  // how long a SQLite writer waits for another

// Numbers go to and from the databases as 64-bit integers.
template <typename T>
long long N(T value) {
  return static_cast<long long>(value);
}

std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// What failed, in one line, named by its database.
[[noreturn]] void Fail(SqlDialect d, const std::string& what) {
  throw std::runtime_error((d == SqlDialect::kSqlite ? "sqlite: " : "postgresql: ") +
                           OneLine(what));
}

// A byte string given to a statement or read from one: a blob on SQLite; on PostgreSQL a bytea
// in its text form (\x and two hex digits a byte), since SOCI's PostgreSQL blob is a large
// object, not a bytea.
class Bytes {
 public:
  Bytes(soci::session& s, SqlDialect d) : d_(d) {
    if (d == SqlDialect::kSqlite) blob_.emplace(s);
  }
  Bytes(soci::session& s, SqlDialect d, const uint8_t* data, size_t size) : Bytes(s, d) {
    if (blob_) {
      if (size > 0) blob_->write(0, reinterpret_cast<const char*>(data), size);
      return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    text_.reserve(2 + 2 * size);
    text_ = "\\x";
    for (size_t i = 0; i < size; ++i) {
      text_ += kHex[data[i] >> 4];
      text_ += kHex[data[i] & 15];
    }
  }
  // The bytes as a statement's value, or as the place for a column.
  struct AsUse {
    Bytes& b;
  };
  struct AsInto {
    Bytes& b;
  };
  AsUse Use() { return {*this}; }
  AsInto Into() { return {*this}; }
  // Gives the value or the place to st.
  void Give(soci::statement& st, bool use) {
    if (blob_ && use) {
      st.exchange(soci::use(*blob_));
    } else if (blob_) {
      st.exchange(soci::into(*blob_));
    } else if (use) {
      st.exchange(soci::use(text_));
    } else {
      st.exchange(soci::into(text_));
    }
  }
  // The bytes read into it.
  std::vector<uint8_t> Get() {
    std::vector<uint8_t> out;
    if (blob_) {
      out.resize(blob_->get_len());
      if (!out.empty()) blob_->read(0, reinterpret_cast<char*>(out.data()), out.size());
      return out;
    }
    if (text_.size() % 2 != 0 || text_.rfind("\\x", 0) != 0) Fail(d_, "a byte string not in hex");
    out.reserve(text_.size() / 2 - 1);
    const auto digit = [this](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      Fail(d_, "a byte string not in hex");
    };
    for (size_t i = 2; i < text_.size(); i += 2) {
      out.push_back(static_cast<uint8_t>(digit(text_[i]) << 4 | digit(text_[i + 1])));
    }
    return out;
  }

 private:
  SqlDialect d_;
  std::optional<soci::blob> blob_;
  std::string text_;
};

// A run's row as the statements that read runs give it (kRow in board_queries.cpp).
struct RowPlaces {
  long long id = 0, mode = 0, score = 0, frames = 0, submitted = 0, status = 0;
  std::string name, reason;
  RunRow Row() const {
    RunRow row;
    row.id = id;
    row.mode = static_cast<uint8_t>(mode);
    row.name = name;
    row.score = static_cast<int32_t>(score);
    row.frames = static_cast<uint32_t>(frames);
    row.submittedMs = submitted;
    row.status = static_cast<RunStatus>(status);
    row.reason = reason;
    return row;
  }
};

// One of the board's statements, prepared once on a session.
class Query {
 public:
  // A run of the statement: its rows in turn, in the places it was given. When it goes the
  // statement is reset (a SQLite statement left on a row keeps its snapshot open) and lets go
  // of its values.
  class Rows {
   public:
    explicit Rows(Query& q) : q_(q) {}
    Rows(Rows&& other) noexcept : q_(other.q_), got_(other.got_), armed_(other.armed_) {
      other.armed_ = false;
    }
    ~Rows() {
      if (armed_) q_.Done();
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    // Whether the places hold a row.
    explicit operator bool() const { return got_; }
    // The next row into the same places; false when there are no more.
    bool Next() { return got_ = q_.st_.fetch(); }
    // The rows the statement changed.
    long long Changed() { return q_.st_.get_affected_rows(); }

   private:
    friend class Query;
    Query& q_;
    bool got_ = false;
    bool armed_ = true;
  };

  Query(soci::session& s, SqlDialect d, const std::string& sql) : d_(d), sql_(sql), st_(s) {
    st_.alloc();
    st_.prepare(sql);
    if (d == SqlDialect::kPostgres) {
      // SOCI tells a failure with the statement's parameters by name, and knows the names only
      // of its own :name form (else it fails with an out-of-range error in place of the
      // database's): the board's $1, $2, ... are named "1", "2", ... here.
      auto* backend = static_cast<soci::postgresql_statement_backend*>(st_.get_backend());
      backend->names_.clear();
      for (int n = 1; n <= Parameters(sql); ++n) backend->names_.push_back(std::to_string(n));
    }
  }

  // Runs with the values (soci::use) and places (soci::into, RowPlaces) given, in order; the
  // first row, if any, is in the places.
  template <typename... Parts>
  Rows Run(Parts&&... parts) {
    Rows rows(*this);
    (Add(std::forward<Parts>(parts)), ...);
    st_.define_and_bind();
    rows.got_ = st_.execute(true);
    return rows;
  }

  // Prepares it again under its name on a PostgreSQL connection made anew.
  void PrepareAgain(PGconn* conn) {
    auto* backend = static_cast<soci::postgresql_statement_backend*>(st_.get_backend());
    PGresult* r =
        PQprepare(conn, backend->statementName_.c_str(), backend->query_.c_str(), 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) Fail(d_, "preparing again " + sql_ + ": " + PQerrorMessage(conn));
  }

 private:
  // The parameters of a statement in PostgreSQL's form: the largest n of its $n.
  static int Parameters(const std::string& sql) {
    int most = 0;
    for (size_t at = sql.find('$'); at != std::string::npos; at = sql.find('$', at + 1)) {
      int n = 0;
      for (size_t i = at + 1; i < sql.size() && sql[i] >= '0' && sql[i] <= '9'; ++i) {
        n = n * 10 + (sql[i] - '0');
      }
      most = std::max(most, n);
    }
    return most;
  }
  template <typename T, typename I>
  void Add(const soci::details::use_container<T, I>& u) {
    st_.exchange(u);
  }
  template <typename T, typename I>
  void Add(const soci::details::into_container<T, I>& i) {
    st_.exchange(i);
  }
  void Add(Bytes::AsUse u) { u.b.Give(st_, true); }
  void Add(Bytes::AsInto i) { i.b.Give(st_, false); }
  void Add(RowPlaces& r) {
    for (long long* n : {&r.id, &r.mode}) st_.exchange(soci::into(*n));
    st_.exchange(soci::into(r.name));
    for (long long* n : {&r.score, &r.frames, &r.submitted, &r.status}) {
      st_.exchange(soci::into(*n));
    }
    st_.exchange(soci::into(r.reason));
  }
  void Done() {
    if (d_ == SqlDialect::kSqlite) {
      auto* backend = static_cast<soci::sqlite3_statement_backend*>(st_.get_backend());
      sqlite_api::sqlite3_reset(backend->stmt_);
    }
    st_.bind_clean_up();
  }

  SqlDialect d_;
  std::string sql_;
  soci::statement st_;
};

// Rolls back a transaction that did not reach its commit.
class Transaction {
 public:
  Transaction(soci::session& s, const char* begin) : s_(s) { s_ << begin; }
  ~Transaction() {
    if (!open_) return;
    try {
      s_ << "ROLLBACK";
    } catch (const std::exception&) {
      // The connection is gone, and the transaction with it.
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    s_ << "COMMIT";
    open_ = false;
  }

 private:
  soci::session& s_;
  bool open_ = true;
};

// How transactions begin: a write that takes SQLite's one write lock at once (it would else be
// refused, not waited for, once it writes after another writer's commit), and a read whose
// statements all see one snapshot.
struct Begins {
  const char* write;
  const char* read;
};
Begins BeginsFor(SqlDialect d) {
  if (d == SqlDialect::kSqlite) return {"BEGIN IMMEDIATE", "BEGIN"};
  return {"BEGIN", "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"};
}

// Opens one session on the database, set as the board needs it.
void Open(soci::session& s, SqlDialect d, const std::string& db) {
  try {
    if (d == SqlDialect::kSqlite) {
      // A name with '=' would be read by SOCI as options; a link is not followed.
      if (db.find('=') != std::string::npos) Fail(d, "cannot open " + db + ": its name has '='");
      std::error_code error;
      if (std::filesystem::is_symlink(db, error)) {
        Fail(d, "cannot open " + db + ": it is a symbolic link");
      }
      s.open(*soci::factory_sqlite3(), db);
      // WAL: readers never wait for the writer. FULL: a commit is on the disk before it
      // returns, so a run answered with 201 survives a crash of the machine too.
      s << "PRAGMA busy_timeout=" + std::to_string(kBusyTimeoutMs);
      s << "PRAGMA journal_mode=WAL";
      s << "PRAGMA synchronous=FULL";
      s << "PRAGMA foreign_keys=ON";
    } else {
      s.open(*soci::factory_postgresql(), db);
      PGconn* conn = static_cast<soci::postgresql_session_backend*>(s.get_backend())->conn_;
      // Notices ("already exists, skipping" and the like) are not the server's output.
      PQsetNoticeProcessor(
          conn, [](void*, const char*) {}, nullptr);
      s << "SET bytea_output = 'hex'";
    }
  } catch (const soci::soci_error& e) {
    Fail(d, "cannot open the database: " + e.get_error_message());
  }
}

// The board's statements on one session.
struct Statements {
  Statements(soci::session& s, SqlDialect d, const BoardQueries& q)
      : insertRun(s, d, q.insertRun),
        insertReplay(s, d, q.insertReplay),
        countScore(s, d, q.countScore),
        countBlock(s, d, q.countBlock),
        uncountScore(s, d, q.uncountScore),
        uncountBlock(s, d, q.uncountBlock),
        rank(s, d, q.rank),
        hasHash(s, d, q.hasHash),
        boardTop(s, d, q.boardTop),
        boardFrom(s, d, q.boardFrom),
        blockCounts(s, d, q.blockCounts),
        scoreCounts(s, d, q.scoreCounts),
        boardAtScore(s, d, q.boardAtScore),
        count(s, d, q.count),
        findRun(s, d, q.findRun),
        findReplay(s, d, q.findReplay),
        writeHealth(s, d, q.writeHealth),
        byStatus(s, d, q.byStatus),
        byName(s, d, q.byName),
        setStatus(s, d, q.setStatus),
        setName(s, d, q.setName),
        insertTicket(s, d, q.insertTicket),
        forgetTickets(s, d, q.forgetTickets),
        findTicket(s, d, q.findTicket),
        spendTicket(s, d, q.spendTicket),
        insertAudit(s, d, q.insertAudit),
        ping(s, d, "SELECT 1") {}

  // Every statement, to prepare again.
  std::vector<Query*> All() {
    return {&insertRun,    &insertReplay, &countScore, &countBlock,   &uncountScore,  &uncountBlock,
            &rank,         &hasHash,      &boardTop,   &boardFrom,    &blockCounts,   &scoreCounts,
            &boardAtScore, &count,        &findRun,    &findReplay,   &writeHealth,   &byStatus,
            &byName,       &setStatus,    &setName,    &insertTicket, &forgetTickets, &findTicket,
            &spendTicket,  &insertAudit,  &ping};
  }

  Query insertRun, insertReplay, countScore, countBlock, uncountScore, uncountBlock, rank, hasHash,
      boardTop, boardFrom, blockCounts, scoreCounts, boardAtScore, count, findRun, findReplay,
      writeHealth, byStatus, byName, setStatus, setName, insertTicket, forgetTickets, findTicket,
      spendTicket, insertAudit, ping;
};

// A session of the pool with its statements.
struct Connection {
  soci::session& s;
  SqlDialect d;
  Statements& q;
  Bytes Of(const uint8_t* data, size_t size) const { return Bytes(s, d, data, size); }
};

// Inserts a run and its replay with status and reason, uncounted; false when its hash is taken.
bool InsertRow(Connection& c, const NewRun& run, RunStatus status, const std::string& reason,
               int64_t& id) {
  Bytes hash = c.Of(run.hash.data(), run.hash.size());
  long long newId = 0;
  {
    auto rows =
        c.q.insertRun.Run(soci::use(N(run.mode)), soci::use(run.name), soci::use(N(run.score)),
                          soci::use(N(run.frames)), soci::use(N(run.submittedMs)), hash.Use(),
                          soci::use(N(status)), soci::use(reason), soci::into(newId));
    if (!rows) return false;
  }
  id = newId;
  if (!run.replay.empty()) {
    Bytes replay = c.Of(run.replay.data(), run.replay.size());
    c.q.insertReplay.Run(soci::use(N(id)), replay.Use());
  }
  return true;
}

int64_t RankOf(Connection& c, uint8_t mode, int32_t score, int64_t id) {
  long long rank = 0;
  c.q.rank.Run(soci::use(N(mode)), soci::use(N(score)), soci::use(N(id)), soci::into(rank));
  return rank;
}

void CountRun(Connection& c, uint8_t mode, int32_t score, int delta) {
  (delta > 0 ? c.q.countScore : c.q.uncountScore).Run(soci::use(N(mode)), soci::use(N(score)));
  (delta > 0 ? c.q.countBlock : c.q.uncountBlock).Run(soci::use(N(mode)), soci::use(N(score)));
}

// The store's statements on a connection whose transaction is open.
class Steps : public BoardSteps {
 public:
  explicit Steps(Connection& c) : c_(c) {}
  bool FindTicket(const ReplayHash& hash, TicketRow& ticket) override {
    Bytes key = c_.Of(hash.data(), hash.size());
    long long mode = 0, seed = 0, dealt = 0, spentBy = 0;
    auto rows = c_.q.findTicket.Run(key.Use(), soci::into(mode), soci::into(seed),
                                    soci::into(dealt), soci::into(spentBy));
    if (!rows) return false;
    ticket.mode = static_cast<uint8_t>(mode);
    ticket.seed = static_cast<uint32_t>(seed);
    ticket.dealtMs = dealt;
    ticket.spentBy = spentBy;
    return true;
  }
  int64_t RankOf(uint8_t mode, int32_t score, int64_t id) override {
    return ::RankOf(c_, mode, score, id);
  }
  bool Insert(const NewRun& run, RunStatus status, const std::string& reason,
              int64_t& id) override {
    return InsertRow(c_, run, status, reason, id);
  }
  bool Spend(const ReplayHash& ticket, int64_t id) override {
    // On PostgreSQL a second transaction spending the same ticket waits here for the first,
    // then finds it spent and changes no row; on SQLite writers take turns.
    Bytes key = c_.Of(ticket.data(), ticket.size());
    return c_.q.spendTicket.Run(key.Use(), soci::use(N(id))).Changed() == 1;
  }
  bool Find(int64_t id, RunRow& row) override {
    RowPlaces places;
    if (!c_.q.findRun.Run(soci::use(N(id)), places)) return false;
    row = places.Row();
    return true;
  }
  void SetStatus(int64_t id, RunStatus status, const std::string& reason) override {
    c_.q.setStatus.Run(soci::use(N(id)), soci::use(N(status)), soci::use(reason));
  }
  void SetName(int64_t id, const std::string& name) override {
    c_.q.setName.Run(soci::use(N(id)), soci::use(name));
  }
  void Count(uint8_t mode, int32_t score, int delta) override { CountRun(c_, mode, score, delta); }
  void Audit(int64_t atMs, const std::string& who, const std::string& action, int64_t id,
             const std::string& detail) override {
    c_.q.insertAudit.Run(soci::use(N(atMs)), soci::use(who), soci::use(action), soci::use(N(id)),
                         soci::use(detail));
  }

 private:
  Connection& c_;
};

// Gives every run with replay bytes its game's identity, a few hundred runs at a time.
void GiveGameIdentities(soci::session& s, SqlDialect d) {
  constexpr long long kBatch = 256;
  const BoardQueries q = MakeBoardQueries(d);
  Query read(s, d, q.storedReplays), owner(s, d, q.hashOwner), set(s, d, q.setHash);
  const auto ownerOf = [&](const std::vector<uint8_t>& hash) {
    Bytes key(s, d, hash.data(), hash.size());
    long long id = 0;
    return owner.Run(key.Use(), soci::into(id)) ? id : 0;
  };
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> batch;
  long long after = 0;
  do {
    batch.clear();
    {
      long long id = 0;
      Bytes bytes(s, d);
      for (auto rows = read.Run(soci::use(after), soci::use(kBatch), soci::into(id), bytes.Into());
           rows; rows.Next()) {
        batch.emplace_back(id, bytes.Get());
      }
    }
    for (const auto& [id, bytes] : batch) {
      std::vector<uint8_t> identity;
      if (GameIdentity(id, bytes, ownerOf, identity)) {
        Bytes mark(s, d, identity.data(), identity.size());
        set.Run(soci::use(N(id)), mark.Use());
      }
      after = id;
    }
  } while (static_cast<long long>(batch.size()) == kBatch);
}

void Migrate(soci::session& s, SqlDialect d) {
  Transaction t(s, BeginsFor(d).write);
  if (d == SqlDialect::kPostgres) {
    s << "SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")";
  }
  s << "CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)";
  int version = 0;
  soci::indicator none = soci::i_ok;
  s << "SELECT version FROM board_schema", soci::into(version, none);
  if (!s.got_data()) s << "INSERT INTO board_schema (version) VALUES (0)";
  if (version > BoardSchemaVersion()) {
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(BoardSchemaVersion()));
  }
  const auto migrations = BoardMigrations(d);
  for (int n = version + 1; n <= BoardSchemaVersion(); ++n) {
    for (const std::string& sql : migrations[n - 1].statements) s << sql;
    if (migrations[n - 1].work == MigrationWork::kGameIdentities) GiveGameIdentities(s, d);
  }
  s << "UPDATE board_schema SET version = " + std::to_string(BoardSchemaVersion());
  t.Commit();
}

class SociBoardStore : public BoardStore {
 public:
  SociBoardStore(SqlDialect d, const std::string& db, int connections)
      : d_(d), begin_(BeginsFor(d)), q_(MakeBoardQueries(d)), pool_(connections) {
    Guard([&] {
      {
        soci::session first;
        Open(first, d, db);
        Migrate(first, d);
      }
      for (int i = 0; i < connections; ++i) {
        soci::session& s = pool_.at(i);
        Open(s, d, db);
        statements_.push_back(std::make_unique<Statements>(s, d, q_));
      }
      return 0;
    });
  }

  bool AddRun(const NewRun& run, AddedRun& out) override {
    if (d_ == SqlDialect::kPostgres) {
      return Guard([&] {
        Lease c(*this);
        Transaction t(c->s, begin_.write);
        Steps steps(*c);
        if (!AdmitRun(steps, run, out)) return false;
        t.Commit();
        return true;
      });
    }
    Added added{&run, false, {}};
    commits_.Submit(added, [this](const std::vector<Added*>& batch) {
      Guard([&] {
        Lease c(*this);
        Transaction t(c->s, begin_.write);
        Steps steps(*c);
        for (Added* a : batch) a->inserted = AdmitRun(steps, *a->run, a->out);
        t.Commit();
        return 0;
      });
    });
    out = added.out;
    return added.inserted;
  }

  void ImportRuns(const std::vector<NewRun>& runs) override {
    Guard([&] {
      Lease c(*this);
      Transaction t(c->s, begin_.write);
      for (const NewRun& run : runs) {
        int64_t id = 0;
        if (InsertRow(*c, run, RunStatus::kRanked, "", id)) CountRun(*c, run.mode, run.score, 1);
      }
      t.Commit();
      return 0;
    });
  }

  void DealTicket(const ReplayHash& hash, uint8_t mode, uint32_t seed, int64_t dealtMs,
                  int64_t forgetBeforeMs) override {
    Guard([&] {
      Lease c(*this);
      Transaction t(c->s, begin_.write);
      c->q.forgetTickets.Run(soci::use(N(forgetBeforeMs)));
      Bytes key = c->Of(hash.data(), hash.size());
      c->q.insertTicket.Run(key.Use(), soci::use(N(mode)), soci::use(N(seed)),
                            soci::use(N(dealtMs)));
      t.Commit();
      return 0;
    });
  }

  std::vector<RunRow> Runs(uint8_t mode, RunStatus status, int limit, int64_t offset) override {
    if (status == RunStatus::kRanked) return Board(mode, limit, offset);
    return Guard([&] {
      Lease c(*this);
      std::vector<RunRow> rows;
      RowPlaces places;
      for (auto r = c->q.byStatus.Run(soci::use(N(mode)), soci::use(N(status)), soci::use(N(limit)),
                                      soci::use(N(offset)), places);
           r; r.Next()) {
        rows.push_back(places.Row());
      }
      return rows;
    });
  }

  std::vector<RunRow> RunsNamed(const std::string& name) override {
    return Guard([&] {
      Lease c(*this);
      Transaction t(c->s, begin_.read);
      std::vector<RunRow> rows;
      RowPlaces places;
      for (auto r = c->q.byName.Run(soci::use(name), places); r; r.Next()) {
        rows.push_back(places.Row());
      }
      for (RunRow& row : rows) {
        if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
      }
      t.Commit();
      return rows;
    });
  }

  std::string ChangeRun(int64_t id, RunChange change, const std::string& text,
                        const std::string& who, int64_t atMs) override {
    return Guard([&] {
      Lease c(*this);
      Transaction t(c->s, begin_.write);
      if (d_ == SqlDialect::kPostgres) {
        // The run's row locked first, so that two changes to one run take turns (SQLite's
        // write lock, taken as the transaction began, does that there).
        Query lock(c->s, d_, "SELECT 1 FROM runs WHERE id = $1 FOR UPDATE");
        lock.Run(soci::use(N(id)));
      }
      Steps steps(*c);
      std::string error = ChangeStoredRun(steps, id, change, text, who, atMs);
      if (error.empty()) t.Commit();
      return error;
    });
  }

  bool HasHash(const ReplayHash& hash) override {
    return Guard([&] {
      Lease c(*this);
      Bytes key = c->Of(hash.data(), hash.size());
      long long one = 0;
      return static_cast<bool>(c->q.hasHash.Run(key.Use(), soci::into(one)));
    });
  }

  std::vector<RunRow> Board(uint8_t mode, int limit, int64_t offset) override {
    return Guard([&] {
      Lease c(*this);
      std::vector<RunRow> rows;
      RowPlaces places;
      const auto read = [&](Query::Rows& r) {
        for (; r; r.Next()) {
          rows.push_back(places.Row());
          rows.back().rank = offset + static_cast<int64_t>(rows.size());
        }
      };
      if (offset == 0) {
        auto r = c->q.boardTop.Run(soci::use(N(mode)), soci::use(N(limit)), places);
        read(r);
      } else if (d_ == SqlDialect::kPostgres) {
        // One statement, one round trip: the counts and the rows from one snapshot.
        auto r = c->q.boardFrom.Run(soci::use(N(mode)), soci::use(N(offset)), soci::use(N(limit)),
                                    places);
        read(r);
      } else {
        // In this process the three small reads of a walk cost less than the one statement's
        // temporary tables. One read transaction keeps the counts and the rows from one
        // snapshot.
        Transaction t(c->s, begin_.read);
        long long block = 0, blockSkip = 0, score = 0, skip = 0;
        long long at = 0, runs = 0;  // the counts' rows: a key (block or score) and its runs
        if (!WalkCounts(c->q.blockCounts.Run(soci::use(N(mode)), soci::into(at), soci::into(runs)),
                        at, runs, offset, block, blockSkip) ||
            !WalkCounts(c->q.scoreCounts.Run(soci::use(N(mode)), soci::use(block), soci::into(at),
                                             soci::into(runs)),
                        at, runs, blockSkip, score, skip)) {
          return rows;
        }
        {
          auto r = c->q.boardAtScore.Run(soci::use(N(mode)), soci::use(score), soci::use(N(limit)),
                                         soci::use(skip), places);
          read(r);
        }
        t.Commit();
      }
      return rows;
    });
  }

  int64_t CountRuns(uint8_t mode) override {
    return Guard([&] {
      Lease c(*this);
      long long n = 0;
      c->q.count.Run(soci::use(N(mode)), soci::into(n));
      return static_cast<int64_t>(n);
    });
  }

  bool FindRun(int64_t id, RunRow& row) override {
    return Guard([&] {
      Lease c(*this);
      Transaction t(c->s, begin_.read);  // the row and its rank from one snapshot
      Steps steps(*c);
      if (!steps.Find(id, row)) return false;
      if (row.status == RunStatus::kRanked) row.rank = RankOf(*c, row.mode, row.score, row.id);
      t.Commit();
      return true;
    });
  }

  bool FindReplay(int64_t id, std::vector<uint8_t>& bytes) override {
    return Guard([&] {
      Lease c(*this);
      Bytes replay(c->s, d_);
      if (!c->q.findReplay.Run(soci::use(N(id)), replay.Into())) return false;
      bytes = replay.Get();
      return true;
    });
  }

  void Ping() override {
    Guard([&] {
      Lease c(*this);
      long long one = 0;
      c->q.ping.Run(soci::into(one));
      return 0;
    });
  }

  std::string CheckIntegrity() override {
    return Guard([&] {
      Lease c(*this);
      std::string problems;
      const auto add = [&](const std::string& problem) {
        problems += (problems.empty() ? "" : "; ") + problem;
      };
      if (d_ == SqlDialect::kSqlite) {
        for (const char* check : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
          std::string line;
          Query q(c->s, d_, check);
          for (auto r = q.Run(soci::into(line)); r; r.Next()) {
            if (line != "ok") add(line);
          }
        }
      }
      // PostgreSQL checks its constraints as it writes; these read every row and look for
      // what the schema promises.
      for (const auto& [sql, what] : q_.checks) {
        long long n = 0;
        c->s << sql, soci::into(n);
        if (n != 0) add(std::to_string(n) + " " + what);
      }
      if (d_ == SqlDialect::kPostgres) {
        // Where the amcheck extension is installed, every index of the board checked against
        // its table as well.
        int one = 0;
        c->s << "SELECT 1 FROM pg_extension WHERE extname = 'amcheck'", soci::into(one);
        if (c->s.got_data()) {
          try {
            soci::rowset<soci::row> checked =
                (c->s.prepare << "SELECT CAST(bt_index_check(indexrelid, true) AS text)"
                                 " FROM pg_index WHERE indrelid IN"
                                 " (CAST('runs' AS regclass), CAST('replays' AS regclass))");
            for (const auto& row : checked) static_cast<void>(row);
          } catch (const std::exception& e) {
            add(OneLine(e.what()));
          }
        }
      }
      return problems;
    });
  }

  std::string CheckWrite() override {
    try {
      return Guard([&]() -> std::string {
        Lease c(*this);
        // Committed, not rolled back: on a full disk a SQLite transaction rolled back writes
        // no file and fails nothing. The commit appends the row's page to the log and flushes
        // it; on PostgreSQL it returns once the write-ahead log is flushed.
        std::optional<Transaction> t;
        if (d_ == SqlDialect::kSqlite) t.emplace(c->s, begin_.write);
        if (c->q.writeHealth.Run().Changed() != 1) return "the health row is missing";
        if (t) t->Commit();
        return "";
      });
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "the write failed";
    }
  }

 private:
  // A session of the pool lent until the lease ends, with its statements; a PostgreSQL
  // connection that the server dropped is made again, with its statements, first.
  class Lease {
   public:
    explicit Lease(SociBoardStore& store) : store_(store), at_(store.pool_.lease()) {
      c_.emplace(Connection{store.pool_.at(at_), store.d_, *store.statements_[at_]});
      if (store.d_ == SqlDialect::kPostgres) Revive();
    }
    ~Lease() { store_.pool_.give_back(at_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return &*c_; }

   private:
    void Revive() {
      PGconn* conn = static_cast<soci::postgresql_session_backend*>(c_->s.get_backend())->conn_;
      if (PQstatus(conn) == CONNECTION_OK) return;
      PQreset(conn);
      if (PQstatus(conn) != CONNECTION_OK) {
        Fail(SqlDialect::kPostgres, std::string("reconnecting: ") + PQerrorMessage(conn));
      }
      for (Query* q : c_->q.All()) q->PrepareAgain(conn);
      c_->s << "SET bytea_output = 'hex'";
    }
    SociBoardStore& store_;
    std::size_t at_;
    std::optional<Connection> c_;
  };

  // Runs work, with a database's failure thrown as std::runtime_error in one line: the
  // database's message without the statement's values, which SOCI adds (a whole replay, a name).
  template <typename Work>
  auto Guard(Work&& work) -> decltype(work()) {
    try {
      return work();
    } catch (const soci::soci_error& e) {
      Fail(d_, e.get_error_message());
    }
  }

  // Steps through (key, runs) rows, best key first, until offset runs are passed: the key of
  // the run at offset and how many runs of that key come before it. false when there are no
  // more than offset runs.
  // Steps through the rows of counts, best key first, each read into at (a key) and runs,
  // until offset runs are passed: the key of the run at offset and how many runs of that key
  // come before it. false when there are no more than offset runs.
  static bool WalkCounts(Query::Rows&& counts, const long long& at, const long long& runs,
                         int64_t offset, long long& key, long long& skip) {
    long long before = 0;
    for (; counts; counts.Next()) {
      if (before + runs > offset) {
        key = at;
        skip = offset - before;
        return true;
      }
      before += runs;
    }
    return false;
  }

  // A run on its way in: what AddRun gives the batch and gets back.
  struct Added {
    const NewRun* run;
    bool inserted = false;
    AddedRun out;
  };

  const SqlDialect d_;
  const Begins begin_;
  const BoardQueries q_;
  soci::connection_pool pool_;
  std::vector<std::unique_ptr<Statements>> statements_;  // by the pool's position
  // SQLite: one commit (and one flush to the disk) for the runs that arrive while another
  // commits.
  GroupCommit<Added> commits_{256};
};

}  // namespace

std::unique_ptr<BoardStore> OpenSociBoardStore(SqlDialect dialect, const std::string& db,
                                               int connections) {
  return std::make_unique<SociBoardStore>(dialect, db, connections);
}
