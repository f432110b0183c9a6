// Placeholder until the shell lands.
#include "app/app_main.h"
void AppMain() {}
