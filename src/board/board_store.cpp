// Chooses the database by the form of its name.
#include "board/board_store.h"

#include "board/board_store_soci.h"

std::unique_ptr<BoardStore> OpenBoardStore(const std::string& db, int connections) {
  const bool postgres = db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
  return OpenSociBoardStore(postgres ? SqlDialect::kPostgres : SqlDialect::kSqlite, db,
                            connections);
}
