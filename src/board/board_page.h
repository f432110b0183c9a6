// The board as a web page: board.html (src/board/site/) with each list's rows filled in from its
// run template, so that the page works without script; board.js redraws them from the API with
// the same template.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_store.h"

// How many runs of each mode the page shows.
inline constexpr int kBoardPageRuns = 100;

// text with & < > " ' written as HTML character references.
std::string EscapeHtml(const std::string& text);
// A run's length from its frames (60 a second) as m:ss, the part second dropped; the page and
// the API's rows both say it so.
std::string RunLength(uint32_t frames);
// What the page shows of one mode, each list best first.
struct BoardPageMode {
  std::vector<RunRow> ranked;
  std::vector<RunRow> held;  // shown with the free runs, marked "held for review"
  std::vector<RunRow> free;
};

// The whole page for the runs of the normal and the extra mode.
std::string BoardPageHtml(const BoardPageMode& normal, const BoardPageMode& extra);
// The page's files as built into the program from src/board/site/: board.html (the template),
// board.js and board.css.
std::string_view BoardPageTemplate();
std::string_view BoardPageScript();
std::string_view BoardPageStyle();
