// Saved files (config.ini, hisc.sav) kept beyond this run where the system needs a step for it.
#pragma once

// Called once path has been saved in full: the web build copies it into the browser's storage;
// elsewhere the file on disk is all there is, and nothing happens.
void KeepSavedFile(const char* path);
// Called once path has been removed: the web build removes its copy from the browser's storage;
// elsewhere nothing happens.
void ForgetSavedFile(const char* path);
