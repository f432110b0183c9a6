// The board as a web page: both modes' best runs in plain HTML, each linking to the page that
// plays it, with a small script that keeps the tables up to date.
#pragma once
#include <string>
#include <vector>

#include "board/board_store.h"

// How many runs of each mode the page shows.
inline constexpr int kBoardPageRuns = 100;

// text with & < > " ' written as HTML character references.
std::string EscapeHtml(const std::string& text);
// The whole page for the runs of the normal and the extra mode, best first.
std::string BoardPageHtml(const std::vector<RunRow>& normal, const std::vector<RunRow>& extra);
