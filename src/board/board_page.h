// The board as a web page: both modes' best ranked runs and their free runs in plain HTML, each
// linking to the page that plays it, with a small script that keeps the tables up to date.
#pragma once
#include <string>
#include <vector>

#include "board/board_store.h"

// How many runs of each mode the page shows.
inline constexpr int kBoardPageRuns = 100;

// text with & < > " ' written as HTML character references.
std::string EscapeHtml(const std::string& text);
// What the page shows of one mode, each list best first.
struct BoardPageMode {
  std::vector<RunRow> ranked;
  std::vector<RunRow> held;  // shown with the free runs, marked "held for review"
  std::vector<RunRow> free;
};

// The whole page for the runs of the normal and the extra mode.
std::string BoardPageHtml(const BoardPageMode& normal, const BoardPageMode& extra);
