// The modal warning box: one OK button, no caption text.
#pragma once

// Shows text (UTF-8) and waits for OK. Without a display the text goes to standard error.
int ShowMessageBox(const char* text);
