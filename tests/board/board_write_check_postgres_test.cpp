// The store's write check on PostgreSQL, with a database that takes no more writes. Linked into
// the PostgreSQL program only.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "board/board_store.h"
#include "support/board_databases.h"

namespace {

// A database that takes no more writes, as a server turned into a read-only standby: the check
// tells why, on one line, and tells "" again once the database takes writes.
TEST(BoardStore, TheWriteCheckSeesADatabaseThatTakesNoWrites) {
  const std::string db = test_support::NewBoardDatabase("read_only");
  ASSERT_FALSE(db.empty());
  auto store = OpenBoardStore(db, 1);
  EXPECT_EQ(store->CheckWrite(), "");
  // Sessions from now on read-only, and the store's own ended, so that it starts another.
  const auto readOnly = [&](bool on) {
    return test_support::ExecOnBoardDatabase(
        db, std::string("BEGIN READ WRITE; DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET"
                        " default_transaction_read_only = ") +
                (on ? "on" : "off") +
                "', current_database()); END $$; COMMIT;"
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                " WHERE datname = current_database() AND pid <> pg_backend_pid()");
  };
  // Checks until one answers as wanted, for 10 s at most: the sessions end a moment later.
  const auto checkUntil = [&](const std::function<bool(const std::string&)>& wanted) {
    std::string why = store->CheckWrite();
    for (int i = 0; i < 100 && !wanted(why); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      why = store->CheckWrite();
    }
    return why;
  };
  ASSERT_EQ(readOnly(true), "");
  const std::string why =
      checkUntil([](const std::string& w) { return w.find("read-only") != std::string::npos; });
  EXPECT_NE(why.find("read-only"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  ASSERT_EQ(readOnly(false), "");
  EXPECT_EQ(checkUntil([](const std::string& w) { return w.empty(); }), "");
}

}  // namespace
