// The board on PostgreSQL: many servers, on one machine or many, share one consistent board.
#pragma once
#include <memory>
#include <string>

#include "board/board_store.h"

// Connects to the database at conninfo (a postgresql:// address) and brings its schema up to
// date; two servers starting at once take turns.
std::unique_ptr<BoardStore> OpenPostgresBoardStore(const std::string& conninfo, int connections);
