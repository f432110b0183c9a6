// Placeholder until the shell lands.
#include "app/win_main.h"
int WinMain(void*, void*, char*, int) { return 0; }
