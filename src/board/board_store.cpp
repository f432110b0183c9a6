// Chooses the store by the form of the database name.
#include "board/board_store.h"

#include "board/board_store_postgres.h"
#include "board/board_store_sqlite.h"

std::unique_ptr<BoardStore> OpenBoardStore(const std::string& db, int connections) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
    return OpenPostgresBoardStore(db, connections);
  }
  return OpenSqliteBoardStore(db, connections);
}
