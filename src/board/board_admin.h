// kessaria-board admin: an operator's commands on the database directly (no network): list the
// runs held for review with figures to judge them, release, remove or rename a run, list a
// name's runs. Each change is one transaction with its audit row.
#pragma once

// Runs "admin" with its arguments (argv[0] is "admin"); the exit status: 0 done, 1 refused or
// failed, 2 a bad command line.
int RunBoardAdmin(int argc, const char* const* argv);
