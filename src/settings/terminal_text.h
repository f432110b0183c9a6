// Text from outside (a file the player or anyone may have written) made safe to print on a
// terminal.
#pragma once
#include <string>

// The text with every byte that could act on a terminal written as \xNN: control characters
// (C0, DEL and C1), bytes that are not UTF-8, and the backslash itself; other UTF-8 stays.
std::string EscapeForTerminal(const std::string& text);
