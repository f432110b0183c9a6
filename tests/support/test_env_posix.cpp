// Environment variables for the tests on POSIX systems.
#include <cstdlib>

#include "support/test_env.h"

void SetTestEnv(const char* name, const char* value, bool overwrite) {
  setenv(name, value, overwrite ? 1 : 0);
}
