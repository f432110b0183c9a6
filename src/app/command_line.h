// The command line: a small table of options, read the same way on every system.
#pragma once
#include <string>

// What the command line asks for.
struct CommandLine {
  bool help = false;     // --help: print the usage and end
  bool version = false;  // --version: print the version and end
  int fullscreen = -1;   // --fullscreen 1, --window 0, else -1 (as config.ini says)
  int scale = 0;         // --scale N: this run's window at N times 640x480; 0 none
  std::string replay;    // --replay FILE: watch this replay instead of playing; "" none
};

// Reads argv[1..argc-1] into options. false on an unknown option, a missing value or a bad
// one, with the reason in error.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);
// The usage text, one line per option.
std::string CommandLineUsage();
// The program's name and version, one line.
std::string VersionText();
