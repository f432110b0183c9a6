// Environment variables for the tests on Windows.
#include <cstdlib>

#include "support/test_env.h"

void SetTestEnv(const char* name, const char* value, bool overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return;
  _putenv_s(name, value);
}
