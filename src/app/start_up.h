// The program's entry point: start-up, configuration, the scene loop and shutdown.
#pragma once

// Returns the exit code: 0 after a normal run, -1 when the platform cannot start or no usable
// screen mode can be set. The arguments are ignored.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);
// Reads the command line (argv[0] is the program) and runs the game with it: --help and
// --version print and return 0; an unknown option or a bad value prints the usage on stderr
// and returns 2 before anything is read or written; a run the game started only to show its
// warning box shows it and returns (RunWarningBoxProcess); else as WinMain.
int RunFromCommandLine(int argc, const char* const* argv);
