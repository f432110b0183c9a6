// The program's entry point outside Windows: runs the game with its command line.
#include "app/start_up.h"

int main(int argc, char** argv) {
  return RunFromCommandLine(argc, argv);
}
