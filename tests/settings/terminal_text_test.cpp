// Outside text made safe for the terminal: what stays as it is and what is written as \xNN.
#include "settings/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, EscapesWhatCouldActOnATerminal) {
  struct Case {
    std::string text, printed;
  };
  const Case cases[] = {
      {"Left Shift", "Left Shift"},
      {"caf\xC3\xA9 \xE3\x82\xAD \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE3\x82\xAD \xF0\x9F\x8E\xAE"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n\x7F", "tab\\x09here\\x0D\\x0A\\x7F"},
      {"back\\slash", "back\\x5Cslash"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},                             // C1 control, as UTF-8
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong form
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"cut \xE3\x82", "cut \\xE3\\x82"},            // a sequence cut short
      {"\xFF", "\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForTerminal(c.text), c.printed) << c.printed;
}

}  // namespace
