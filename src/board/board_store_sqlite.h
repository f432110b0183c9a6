// The board on one SQLite file: WAL, one writer at a time, a connection per concurrent call.
#pragma once
#include <memory>
#include <string>

#include "board/board_store.h"

// Opens or creates the file at path and brings its schema up to date.
std::unique_ptr<BoardStore> OpenSqliteBoardStore(const std::string& path, int connections);
