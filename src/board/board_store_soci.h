// The board's one store, on SQLite or on PostgreSQL through SOCI and its connection pool.
#pragma once
#include <memory>
#include <string>

#include "board/board_schema.h"
#include "board/board_store.h"

// Opens the database (a SQLite file, made when missing, or a libpq address) with connections
// sessions and brings its schema up to date; two servers starting at once take turns.
std::unique_ptr<BoardStore> OpenSociBoardStore(SqlDialect dialect, const std::string& db,
                                               int connections);
