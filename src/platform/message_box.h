// The modal warning box: one OK button, no caption text.
#pragma once

// Shows text (UTF-8) and waits for OK; english, when given, is the same message in English on
// the line under it. Without a display, or once the game is asked to stop (a stop signal, the
// window closed), the text goes to standard error instead and nothing waits.
int ShowMessageBox(const char* text, const char* english = nullptr);
// Says text in one line on standard error, prefixed with the program's name, and shows it in
// the warning box as well where there is a display (and no stop request).
void ReportProblem(const char* text);
