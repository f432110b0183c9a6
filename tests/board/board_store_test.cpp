// The board's store in-process on a real database (SQLite or PostgreSQL, by the unit linked in):
// pages and ranks across many blocks of scores match the board's order counted by hand; a
// database of the first schema version is brought up to date with its runs counted; one of the
// third, whose runs hold one game twice, gets game identities with every run kept. (How each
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
#include <random>
#include <thread>
#include <tuple>

#include "board/board_hash.h"
#include "board/board_schema.h"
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
  return run;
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
  // Half through the runs' own path (with ranks), half imported.
  for (size_t i = 0; i < runs.size() / 2; ++i) {
    int64_t id = 0, rank = 0;
    ASSERT_TRUE(store->AddRun(runs[i], id, rank));
    EXPECT_FALSE(store->AddRun(runs[i], id, rank));  // the same hash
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

TEST(BoardStore, AnOlderSchemaIsBroughtUpToDateWithItsRunsCounted) {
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
  ExpectBoard(*store, 0);
  ExpectBoard(*store, 1);
  int64_t id = 0, rank = 0;
  ASSERT_TRUE(store->AddRun(MakeRun(0, 5000, 999), id, rank));
  EXPECT_EQ(rank, 1);
  ASSERT_TRUE(store->AddRun(MakeRun(0, 0, 998), id, rank));
  EXPECT_EQ(rank, 22);  // after the 20 old runs of mode 0 and the new best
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
    EXPECT_EQ(store->CountRuns(0), 5);
    EXPECT_EQ(store->CheckIntegrity(), "1 runs without a replay");
    // The game is on the board: sent again in any encoding, it is refused.
    NewRun again = MakeRun(0, 500, 1);
    again.hash = gameOf(SplitRun(game, 1));
    again.replay = SplitRun(game, 1);
    int64_t id = 0, rank = 0;
    EXPECT_FALSE(store->AddRun(again, id, rank));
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

}  // namespace
