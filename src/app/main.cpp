// The program's entry point outside Windows: runs WinMain and returns its result.
#include "app/win_main.h"

int main() {
  return WinMain(nullptr, nullptr, nullptr, 0);
}
