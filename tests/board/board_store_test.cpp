// The board's store in-process on a real database (SQLite or PostgreSQL, by the unit linked in):
// pages and ranks across many blocks of scores match the board's order counted by hand; tickets
// decide what ranks, and one ticket ranks one run even when two come at once; runs held for
// review are released, removed and renamed with audit rows; a database of the first schema
// version is brought up to date with its runs free; one of the third, whose runs hold one game
// twice, gets game identities with every run kept. (How each
// database's write check sees writes fail is in board_write_check_*_test.cpp.)
#include "board/board_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

#include "board/board_hash.h"
#include "board/board_schema.h"
#include "board/board_ticket.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "support/board_databases.h"

namespace {

NewRun MakeRun(uint8_t mode, int32_t score, int n) {
  NewRun run;
  run.mode = mode;
  run.name = "run " + std::to_string(n);
  run.score = score;
  run.frames = 100;
  run.submittedMs = 1000 + n;
  run.hash[0] = static_cast<uint8_t>(n);
  run.hash[1] = static_cast<uint8_t>(n >> 8);
  run.hash[2] = static_cast<uint8_t>(n >> 16);
  run.replay.assign(2536, static_cast<uint8_t>(n));  // bytes of a replay's smallest size
  return run;
}

// run with a ticket of its own, dealt long enough before it arrived: ranked when stored.
NewRun WithTicket(BoardStore& store, NewRun run) {
  const std::string text = "ticket of run " + run.name;
  run.hasTicket = true;
  run.ticket = TicketHash(text);
  run.seed = static_cast<uint32_t>(run.score) * 7 + 1;
  run.reviewTop = 0;
  store.DealTicket(run.ticket, run.mode, run.seed, run.submittedMs - 2000, 0);
  return run;
}

// Adds run; its status, or nullopt when its identity was taken.
std::optional<AddedRun> Add(BoardStore& store, const NewRun& run) {
  AddedRun added;
  if (!store.AddRun(run, added)) return std::nullopt;
  return added;
}

// Whether the database holds count rows of table matching where (a check that fails
// otherwise, as the test's helper runs statements only).
void ExpectRows(const std::string& db, const std::string& table, const std::string& where,
                int count) {
  EXPECT_EQ(
      test_support::ExecOnBoardDatabase(
          db, "CREATE TEMP TABLE found (n INTEGER CHECK (n = " + std::to_string(count) +
                  ")); INSERT INTO found SELECT COUNT(*) FROM " + table + " WHERE " + where + ";"),
      "")
      << table << " " << where;
}

// Scores over several blocks of 256, block edges and ties included, in a random order.
std::vector<NewRun> Runs(int first) {
  std::vector<int32_t> scores = {0, 0, 1, 255, 255, 256, 256, 257, 511, 512, 1023, 1024, 4000};
  std::mt19937 random(7);
  for (int i = 0; i < 150; ++i) scores.push_back(static_cast<int32_t>(random() % 3000));
  std::shuffle(scores.begin(), scores.end(), random);
  std::vector<NewRun> runs;
  for (size_t i = 0; i < scores.size(); ++i) {
    runs.push_back(MakeRun(i % 5 == 0 ? 1 : 0, scores[i], first + static_cast<int>(i)));
  }
  return runs;
}

// Checks every page and every rank of mode's board against the runs sorted by hand.
void ExpectBoard(BoardStore& store, uint8_t mode) {
  std::vector<RunRow> all;
  for (int64_t offset = 0;; offset += 100) {
    const auto page = store.Board(mode, 100, offset);
    all.insert(all.end(), page.begin(), page.end());
    if (page.size() < 100) break;
  }
  ASSERT_EQ(static_cast<int64_t>(all.size()), store.CountRuns(mode));
  std::vector<RunRow> sorted = all;
  std::sort(sorted.begin(), sorted.end(), [](const RunRow& a, const RunRow& b) {
    return std::tie(b.score, a.id) < std::tie(a.score, b.id);
  });
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].id, sorted[i].id);
    EXPECT_EQ(all[i].rank, static_cast<int64_t>(i + 1));
  }
  for (const int64_t offset : {1, 2, 7, 13, 50, 99, 101}) {
    for (const int limit : {1, 5, 50}) {
      const auto page = store.Board(mode, limit, offset);
      for (size_t i = 0; i < page.size(); ++i) {
        ASSERT_LT(offset + i, all.size());
        EXPECT_EQ(page[i].id, all[offset + i].id) << offset << " " << limit;
        EXPECT_EQ(page[i].rank, offset + static_cast<int64_t>(i) + 1);
      }
      EXPECT_EQ(page.size(),
                std::min<size_t>(limit, all.size() > size_t(offset) ? all.size() - offset : 0));
    }
  }
  for (size_t i = 0; i < all.size(); i += 3) {
    RunRow row;
    ASSERT_TRUE(store.FindRun(all[i].id, row));
    EXPECT_EQ(row.rank, static_cast<int64_t>(i + 1));
  }
}

TEST(BoardStore, PagesAndRanksFollowTheBoardAcrossBlocksOfScores) {
  const std::string db = test_support::NewBoardDatabase("store");
  ASSERT_FALSE(db.empty());
  auto store = OpenBoardStore(db, 2);
  const std::vector<NewRun> runs = Runs(0);
  // Half through the runs' own path (with tickets and ranks), half imported.
  for (size_t i = 0; i < runs.size() / 2; ++i) {
    const NewRun run = WithTicket(*store, runs[i]);
    const auto added = Add(*store, run);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status, RunStatus::kRanked) << added->reason;
    EXPECT_FALSE(Add(*store, run));  // the same hash
  }
  store->ImportRuns(
      std::vector<NewRun>(runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2), runs.end()));
  ExpectBoard(*store, 0);
  ExpectBoard(*store, 1);
  EXPECT_TRUE(store->Board(0, 10, 100000).empty());
  // The imported runs carry no replays: the check says so, and only so.
  EXPECT_EQ(store->CheckIntegrity().find("blocks"), std::string::npos);
  EXPECT_EQ(store->CheckIntegrity().find("scores"), std::string::npos);
}

TEST(BoardStore, TicketsDecideWhatRanksAndEachRanksOneRun) {
  const std::string db = test_support::NewBoardDatabase("tickets");
  ASSERT_FALSE(db.empty());
  auto store = OpenBoardStore(db, 4);
  constexpr int64_t kDealt = 1000000000;
  constexpr uint32_t kFrames = 3600;    // a minute: 60,000 ms
  constexpr int64_t kSoonest = 57800;   // 2 % and 1 s sooner
  constexpr int64_t kLatest = 1260000;  // its life (900 s), its length and 5 minutes
  struct Case {
    const char* name;
    bool hasTicket;
    uint8_t ticketMode;
    uint32_t ticketSeed;
    int64_t arrival;  // after the ticket was dealt, in ms
    const char* reason;
  };
  const Case cases[] = {
      {"without a ticket", false, 0, 5, kSoonest, "no ticket"},
      {"at the soonest", true, 0, 5, kSoonest, ""},
      {"the same ticket again", true, 0, 5, kSoonest + 10, "ticket spent"},
      {"a ms too soon", true, 0, 5, kSoonest - 1, "arrived too soon for its length"},
      {"at once", true, 0, 5, 0, "arrived too soon for its length"},
      {"at the latest", true, 0, 5, kLatest, ""},
      {"a ms too late", true, 0, 5, kLatest + 1, "ticket expired"},
      {"another mode's ticket", true, 1, 5, kSoonest, "wrong mode"},
      {"another seed's ticket", true, 0, 6, kSoonest, "seed is not the ticket's"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun run = MakeRun(0, 100 + n, 5000 + n);
    run.frames = kFrames;
    run.seed = 5;
    run.reviewTop = 0;
    // Each case a ticket of its own, but for the one that reuses the previous one's.
    const std::string text =
        "ticket " + std::to_string(std::string(c.name) == "the same ticket again" ? n - 1 : n);
    run.hasTicket = c.hasTicket;
    run.ticket = TicketHash(text);
    if (std::string(c.name) != "the same ticket again") {
      store->DealTicket(run.ticket, c.ticketMode, c.ticketSeed, kDealt, 0);
    }
    run.submittedMs = kDealt + c.arrival;
    const auto added = Add(*store, run);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->reason, c.reason);
    EXPECT_EQ(added->status, *c.reason ? RunStatus::kFree : RunStatus::kRanked);
    RunRow row;
    ASSERT_TRUE(store->FindRun(added->id, row));
    EXPECT_EQ(row.status, added->status);
    EXPECT_EQ(row.reason, c.reason);
    EXPECT_EQ(row.rank, *c.reason ? 0 : added->rank);
    ++n;
  }
  EXPECT_EQ(store->CountRuns(0), 2);
  EXPECT_EQ(store->Board(0, 100, 0).size(), 2u);
  EXPECT_EQ(store->Runs(0, RunStatus::kFree, 100, 0).size(), std::size(cases) - 2);
  // A free run's ticket is left for a later run: the wrong mode's, by a run of its mode.
  NewRun extra = MakeRun(1, 50, 6000);
  extra.frames = kFrames;
  extra.seed = 5;
  extra.reviewTop = 0;
  extra.hasTicket = true;
  extra.ticket = TicketHash("ticket 7");
  extra.submittedMs = kDealt + kSoonest;
  EXPECT_EQ(Add(*store, extra)->status, RunStatus::kRanked);

  // Two runs of one ticket at once, on connections of their own: one is ranked, one free.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const ReplayHash ticket = TicketHash("raced " + std::to_string(round));
    store->DealTicket(ticket, 0, 9, kDealt, 0);
    std::vector<AddedRun> added(2);
    std::vector<std::thread> racers;
    racers.reserve(2);
    for (int i = 0; i < 2; ++i) {
      racers.emplace_back([&, i] {
        NewRun run = MakeRun(0, 300, 7000 + 2 * round + i);
        run.frames = kFrames;
        run.seed = 9;
        run.reviewTop = 0;
        run.hasTicket = true;
        run.ticket = ticket;
        run.submittedMs = kDealt + kSoonest;
        EXPECT_TRUE(store->AddRun(run, added[i]));
      });
    }
    for (std::thread& t : racers) t.join();
    EXPECT_EQ((added[0].status == RunStatus::kRanked) + (added[1].status == RunStatus::kRanked), 1);
    for (const AddedRun& a : added) {
      if (a.status != RunStatus::kRanked) {
        EXPECT_EQ(a.reason, "ticket spent");
      }
    }
  }
  EXPECT_EQ(store->CheckIntegrity(), "");
  // Unspent tickets dealt before a time are forgotten when another is dealt; spent ones stay.
  store->DealTicket(TicketHash("late"), 0, 1, kDealt + 1, kDealt + 1);
  ExpectRows(db, "tickets", "dealt = " + std::to_string(kDealt) + " AND run IS NULL", 0);
  ExpectRows(db, "tickets", "run IS NOT NULL", 2 + 1 + 8);
}

TEST(BoardStore, HeldRunsAreReleasedRemovedAndRenamedWithAuditRows) {
  const std::string db = test_support::NewBoardDatabase("review");
  ASSERT_FALSE(db.empty());
  auto store = OpenBoardStore(db, 2);
  // Three ranked runs, then runs that would enter the best 2 are held.
  std::vector<int64_t> ids;
  for (int i = 0; i < 3; ++i) {
    const auto added = Add(*store, WithTicket(*store, MakeRun(0, 100 * (i + 1), 100 + i)));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, RunStatus::kRanked);
    ids.push_back(added->id);
  }
  NewRun best = WithTicket(*store, MakeRun(0, 1000, 200));
  best.reviewTop = 2;
  const auto held = Add(*store, best);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->status, RunStatus::kHeld);
  NewRun low = WithTicket(*store, MakeRun(0, 50, 201));
  low.reviewTop = 2;
  EXPECT_EQ(Add(*store, low)->status, RunStatus::kRanked);  // below the top: ranked at once
  EXPECT_EQ(store->CountRuns(0), 4);
  EXPECT_EQ(store->Board(0, 10, 0)[0].score, 300);
  ASSERT_EQ(store->Runs(0, RunStatus::kHeld, 10, 0).size(), 1u);

  // Only a held run is released; then it is ranked first.
  EXPECT_NE(store->ChangeRun(ids[0], RunChange::kRelease, "", "ops", 1), "");
  EXPECT_NE(store->ChangeRun(999999, RunChange::kRelease, "", "ops", 1), "");
  EXPECT_EQ(store->ChangeRun(held->id, RunChange::kRelease, "", "ops", 2), "");
  RunRow row;
  ASSERT_TRUE(store->FindRun(held->id, row));
  EXPECT_EQ(row.status, RunStatus::kRanked);
  EXPECT_EQ(row.rank, 1);
  EXPECT_EQ(store->CountRuns(0), 5);
  // A removal needs a reason; the run is then on no list and its replay stays.
  EXPECT_NE(store->ChangeRun(ids[2], RunChange::kRemove, "", "ops", 3), "");
  EXPECT_EQ(store->ChangeRun(ids[2], RunChange::kRemove, "a bot's inputs", "ops", 3), "");
  ASSERT_TRUE(store->FindRun(ids[2], row));
  EXPECT_EQ(row.status, RunStatus::kRemoved);
  EXPECT_EQ(row.reason, "a bot's inputs");
  EXPECT_EQ(store->CountRuns(0), 4);
  for (const RunRow& r : store->Board(0, 10, 0)) EXPECT_NE(r.id, ids[2]);
  ASSERT_TRUE(store->FindRun(ids[1], row));
  EXPECT_EQ(row.rank, 2);  // the released run, then this one
  // A rename takes a name as a submission does.
  EXPECT_NE(store->ChangeRun(ids[1], RunChange::kRename, "bad\nname", "ops", 4), "");
  EXPECT_EQ(store->ChangeRun(ids[1], RunChange::kRename, "  Renamed ", "ops", 4), "");
  ASSERT_EQ(store->RunsNamed("Renamed").size(), 1u);
  EXPECT_EQ(store->RunsNamed("Renamed")[0].id, ids[1]);
  EXPECT_EQ(store->RunsNamed("Renamed")[0].rank, 2);
  EXPECT_EQ(store->CheckIntegrity(), "");
  // One audit row for each change made, none for those refused.
  ExpectRows(db, "audit", "who = 'ops'", 3);
  ExpectRows(db, "audit", "action = 'release' AND at = 2 AND run = " + std::to_string(held->id), 1);
  ExpectRows(db, "audit",
             "action = 'remove' AND detail = 'a bot''s inputs' AND run = " + std::to_string(ids[2]),
             1);
  ExpectRows(db, "audit", "action = 'rename' AND detail = 'run 101 -> Renamed'", 1);
}

TEST(BoardStore, AnOlderSchemaIsBroughtUpToDateWithItsRunsFree) {
  const std::string db = test_support::NewBoardDatabase("upgrade");
  ASSERT_FALSE(db.empty());
  const bool sqlite = std::string(test_support::BoardDatabaseKind()) == "SQLite";
  const auto migrations = BoardMigrations(sqlite ? SqlDialect::kSqlite : SqlDialect::kPostgres);
  std::string sql =
      "CREATE TABLE board_schema (version INTEGER NOT NULL);"
      "INSERT INTO board_schema (version) VALUES (1);";
  for (const std::string& statement : migrations[0].statements) sql += statement + ";";
  // Runs of version 1, with replays (any bytes of a replay's smallest size will do here).
  const std::string bytes = sqlite ? "zeroblob(2536)" : "decode(repeat('00', 2536), 'hex')";
  for (int i = 0; i < 40; ++i) {
    char hash[8];
    std::snprintf(hash, sizeof hash, "%02x", i);
    sql += "INSERT INTO runs (mode, name, score, frames, submitted, hash) VALUES (" +
           std::to_string(i % 2) + ", 'old', " + std::to_string((i * 97) % 1000) + ", 10, 0, " +
           (sqlite ? "x'" : "'\\x") + hash + "');";
    sql += "INSERT INTO replays (id, bytes) VALUES (" + std::to_string(i + 1) + ", " + bytes + ");";
  }
  ASSERT_EQ(test_support::ExecOnBoardDatabase(db, sql), "");
  auto store = OpenBoardStore(db, 1);
  EXPECT_EQ(store->CheckIntegrity(), "");
  // Runs from before tickets are free: kept and listed apart, best first, off the board.
  for (const uint8_t mode : {0, 1}) {
    EXPECT_EQ(store->CountRuns(mode), 0);
    EXPECT_TRUE(store->Board(mode, 10, 0).empty());
    const auto free = store->Runs(mode, RunStatus::kFree, 100, 0);
    ASSERT_EQ(free.size(), 20u);
    for (size_t i = 1; i < free.size(); ++i) EXPECT_GE(free[i - 1].score, free[i].score);
    EXPECT_EQ(free[0].reason, "no ticket");
    EXPECT_EQ(free[0].rank, 0);
  }
  ExpectBoard(*store, 0);
  const auto best = Add(*store, WithTicket(*store, MakeRun(0, 5000, 999)));
  ASSERT_TRUE(best);
  EXPECT_EQ(best->rank, 1);
  const auto low = Add(*store, WithTicket(*store, MakeRun(0, 0, 998)));
  ASSERT_TRUE(low);
  EXPECT_EQ(low->rank, 2);  // the old runs of mode 0 count for nothing
  ExpectBoard(*store, 0);
  EXPECT_EQ(store->CheckIntegrity(), "");
}

// The same game in another encoding: its run number at of those of two frames or more (the
// last aside) split after its first frame. The game never writes that; readers take it.
std::vector<uint8_t> SplitRun(const std::vector<uint8_t>& bytes, uint32_t at) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
  std::vector<uint8_t> runs;
  uint32_t count = 0, run = 0, length = 0;
  uint8_t last = 0, input = 0;
  const auto put = [&](uint8_t in, uint32_t frames) {
    AppendReplayRun(runs, in, frames);
    ++count;
  };
  for (ReplayCursor cursor(replay); cursor.Next(input);) {
    if (length > 0 && input != last) {
      if (length > 1 && run++ == at) {
        put(last, 1);
        --length;
      }
      put(last, length);
      length = 0;
    }
    last = input;
    ++length;
  }
  put(last, length);
  EXPECT_GT(count, replay.runCount) << "no long run " << at;
  return BuildReplayFile(replay.start, replay.score, replay.frames, count, runs);
}

// A byte string as an SQL literal.
std::string BytesLiteral(const std::vector<uint8_t>& bytes, bool sqlite) {
  std::string out = sqlite ? "x'" : "'\\x";
  for (uint8_t b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out + "'";
}

TEST(BoardStore, StoredRunsGetTheirGamesIdentitiesAndOneGameTwiceKeepsBothRuns) {
  const std::string db = test_support::NewBoardDatabase("identities");
  ASSERT_FALSE(db.empty());
  const bool sqlite = std::string(test_support::BoardDatabaseKind()) == "SQLite";
  const auto migrations = BoardMigrations(sqlite ? SqlDialect::kSqlite : SqlDialect::kPostgres);
  // A board of schema version 3, whose runs were told apart by their files' bytes: one game,
  // the same game twice more in other encodings, another game, and an imported run without
  // replay bytes, whose hash stays.
  const std::vector<uint8_t> game = RecordBotReplay(0, 51, 600);
  const std::vector<uint8_t> other = RecordBotReplay(1, 52, 600);
  const std::vector<std::vector<uint8_t>> replays = {
      game, SplitRun(game, 0), {}, other, SplitRun(game, 2)};
  const std::string imported = "imported without a replay";
  const ReplayHash importedHash =
      HashReplay(reinterpret_cast<const uint8_t*>(imported.data()), imported.size());
  std::string sql = "CREATE TABLE board_schema (version INTEGER NOT NULL);";
  for (const std::string& statement : migrations[0].statements) sql += statement + ";";
  for (size_t i = 0; i < replays.size(); ++i) {
    const ReplayHash hash =
        replays[i].empty() ? importedHash : HashReplay(replays[i].data(), replays[i].size());
    sql += "INSERT INTO runs (mode, name, score, frames, submitted, hash) VALUES (0, 'old', " +
           std::to_string(100 + i) + ", 10, 0, " +
           BytesLiteral(std::vector<uint8_t>(hash.begin(), hash.end()), sqlite) + ");";
    if (!replays[i].empty()) {
      sql += "INSERT INTO replays (id, bytes) VALUES (" + std::to_string(i + 1) + ", " +
             BytesLiteral(replays[i], sqlite) + ");";
    }
  }
  for (int n = 1; n < 3; ++n) {
    for (const std::string& statement : migrations[n].statements) sql += statement + ";";
  }
  sql += "INSERT INTO board_schema (version) VALUES (3);";
  ASSERT_EQ(test_support::ExecOnBoardDatabase(db, sql), "");

  const auto gameOf = [](const std::vector<uint8_t>& bytes) {
    ReplayHash hash{};
    EXPECT_TRUE(HashGameFile(bytes.data(), bytes.size(), hash));
    return hash;
  };
  // Twice: the upgrade, then a start that finds nothing more to do.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    auto store = OpenBoardStore(db, 1);
    for (size_t i = 0; i < replays.size(); ++i) {
      RunRow row;
      ASSERT_TRUE(store->FindRun(static_cast<int64_t>(i + 1), row));
      std::vector<uint8_t> bytes;
      EXPECT_EQ(store->FindReplay(static_cast<int64_t>(i + 1), bytes), !replays[i].empty());
      EXPECT_EQ(bytes, replays[i]);
      if (!replays[i].empty()) {
        EXPECT_FALSE(store->HasHash(HashReplay(bytes.data(), bytes.size())));
      }
    }
    EXPECT_TRUE(store->HasHash(gameOf(game)));
    EXPECT_TRUE(store->HasHash(gameOf(other)));
    EXPECT_TRUE(store->HasHash(importedHash));
    EXPECT_EQ(store->CountRuns(0), 0);
    EXPECT_EQ(store->Runs(0, RunStatus::kFree, 10, 0).size(), 5u);
    EXPECT_EQ(store->CheckIntegrity(), "1 runs without a replay");
    // The game is on the board: sent again in any encoding, it is refused.
    NewRun again = MakeRun(0, 500, 1);
    again.hash = gameOf(SplitRun(game, 1));
    again.replay = SplitRun(game, 1);
    EXPECT_FALSE(Add(*store, again));
  }
  // The first run of the game holds its identity; the later two, a mark each: the identity
  // and the run's id, 8 bytes little-endian.
  const auto mark = [&](const ReplayHash& hash, int64_t id) {
    std::vector<uint8_t> out(hash.begin(), hash.end());
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(id >> (8 * i)));
    if (id == 0) out.resize(32);
    return BytesLiteral(out, sqlite);
  };
  const std::pair<int, std::string> identities[] = {
      {1, mark(gameOf(game), 0)},  {2, mark(gameOf(game), 2)}, {3, mark(importedHash, 0)},
      {4, mark(gameOf(other), 0)}, {5, mark(gameOf(game), 5)},
  };
  std::string rows;
  for (const auto& [id, hash] : identities) {
    rows += std::string(rows.empty() ? "" : " OR ") + "(id = " + std::to_string(id) +
            " AND hash = " + hash + ")";
  }
  EXPECT_EQ(test_support::ExecOnBoardDatabase(db,
                                              "CREATE TEMP TABLE found (n INTEGER CHECK (n = 5));"
                                              "INSERT INTO found SELECT COUNT(*) FROM runs WHERE " +
                                                  rows + ";"),
            "");
}

// A write the database refuses reaches the caller as one short line that holds none of the run's
// values (its name, its replay), which the database library would otherwise add: the server logs
// it.
TEST(BoardStore, AFailedWriteSaysWhyInOneLineWithoutTheRunsValues) {
  const std::string db = test_support::NewBoardDatabase("refused");
  ASSERT_FALSE(db.empty());
  auto store = OpenBoardStore(db, 1);
  const bool sqlite = std::string(test_support::BoardDatabaseKind()) == "SQLite";
  ASSERT_EQ(
      test_support::ExecOnBoardDatabase(
          db, sqlite ? "CREATE TRIGGER refuse BEFORE INSERT ON replays"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END"
                     : "ALTER TABLE replays ADD CONSTRAINT refused CHECK (length(bytes) < 0)"),
      "");
  NewRun run = MakeRun(0, 100, 1);
  run.name = "Name Of The Run";
  run.replay.assign(600000, 0x5a);
  try {
    AddedRun added;
    store->AddRun(run, added);
    ADD_FAILURE() << "stored";
  } catch (const std::runtime_error& e) {
    const std::string why = e.what();
    EXPECT_NE(why.find("refused"), std::string::npos) << why;
    EXPECT_EQ(why.find(run.name), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_LT(why.size(), 1000u) << why.substr(0, 1000);
  }
  EXPECT_FALSE(store->HasHash(run.hash));  // nothing of it stored
}

}  // namespace
