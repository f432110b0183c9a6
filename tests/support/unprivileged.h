// Runs a piece of a test in a child process without root's rights, so permission bits count.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

// Runs body in a forked child, as the user "nobody" when the tests run as root (root ignores
// permission bits), else as the current user. The child's result (0 to 127), or -1 when the
// child could not drop its rights or did not end normally.
inline int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0 || setuid(0) == 0) {
        _exit(255);
      }
    }
    _exit(body() & 0x7f);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int result = WEXITSTATUS(status);
  return result == 255 ? -1 : result;
}

}  // namespace test_support
