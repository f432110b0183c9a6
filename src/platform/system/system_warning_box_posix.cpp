// The warning box on the desktop outside Windows: SDL's box, shown by a child process so that a
// stop request (a signal, or the game's window closed) ends it at once instead of waiting for
// a click. The child leads a process group of its own, which takes any helper the box starts, and
// first points every connection it inherited (the game's own link to the display, the sound
// device) at /dev/null, so nothing it does can reach them: the box opens a connection of its own.
#include <SDL.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/system/run_flags.h"
#include "platform/system/system_warning_box.h"

namespace {

// How often the game looks for a stop request while the box is up.
constexpr int kCheckEveryMs = 20;
// Most inherited descriptors the child looks after.
constexpr int kMaxInherited = 1024;

// In the child: every inherited descriptor past standard error now leads to /dev/null.
void LeaveInheritedConnections() {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return;
  int inherited[kMaxInherited];
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > STDERR_FILENO && fd != own && fd != devNull && count < kMaxInherited) {
        inherited[count++] = fd;
      }
    }
    closedir(folder);
  }
  for (int i = 0; i < count; ++i) dup2(devNull, inherited[i]);
  close(devNull);
}

bool ShowInThisProcess(const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "", text.c_str(), nullptr) == 0;
}

// True once the game is asked to stop: a stop signal, or the window closed from outside.
bool StopAsked() {
  if (WindowClosed()) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_PumpEvents();
  // The quit event stays queued: the game's own pump sees it next.
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

}  // namespace

bool ShowSystemWarningBox(const std::string& text) {
  const pid_t child = fork();
  if (child < 0) return ShowInThisProcess(text);
  if (child == 0) {
    setpgid(0, 0);
    LeaveInheritedConnections();
    _exit(ShowInThisProcess(text) ? 0 : 1);
  }
  setpgid(child, child);  // either side may get there first
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (StopAsked()) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      return false;  // the text goes to standard error
    }
    SDL_Delay(kCheckEveryMs);
  }
}
