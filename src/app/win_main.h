// The program's entry point: start-up, configuration, the scene loop and shutdown.
#pragma once

// Returns the exit code: 0 after a normal run, -1 when the platform cannot start or no usable
// screen mode can be set. The arguments are ignored.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showState);
