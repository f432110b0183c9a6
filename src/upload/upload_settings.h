// The board settings of config.ini: where finished games are sent, and under which name.
#pragma once
#include <string>

// Section Board of config.ini: Url (the board's address, empty: nothing is ever sent) and
// Name (the name the runs are shown under).
struct BoardSettings {
  std::string url;
  std::string name;
};

// Reads section Board of config.ini in the current directory; missing keys read as empty.
BoardSettings LoadBoardSettings();
// The address a replay is posted to: url without a trailing slash, /api/v1/runs?name= and the
// name percent-encoded (every byte but letters, digits and - . _ ~).
std::string BoardRunsAddress(const BoardSettings& settings);
// The address a ticket of mode ("normal" or "extra") is asked for at: url without a trailing
// slash, /api/v1/tickets?mode= and mode.
std::string BoardTicketAddress(const BoardSettings& settings, const std::string& mode);
// Empty when the settings may be used for uploads, else why not in one line (Url not http://
// or https://, or no Name).
std::string BoardSettingsProblem(const BoardSettings& settings);
