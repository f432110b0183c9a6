// The modal warning box: one OK button, no caption text.
#pragma once

// Shows text (UTF-8) and waits for OK; english, when given, is the same message in English on
// the line under it. Without a display, or once the game is asked to stop (a stop signal, the
// window closed), the text goes to standard error instead and nothing waits.
int ShowMessageBox(const char* text, const char* english = nullptr);
// Says text in one line on standard error, prefixed with the program's name, and shows it in
// the warning box as well where there is a display (and no stop request).
void ReportProblem(const char* text);
// Called first by the program's entry point: in a process the game started only to show its
// warning box (the desktop keeps the box in a process of its own), shows it and returns that
// process's exit status; in any other run returns -1 at once, and the game may start such
// processes from then on.
int RunWarningBoxProcess(int argc, const char* const* argv);
