// The warning box on the desktop outside Windows: SDL's box, shown by a child process so that a
// stop request (a signal, or the game's window closed) ends it at once instead of waiting for
// a click. The child leads a process group of its own, which takes any helper the box starts.
#include <SDL.h>
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/run_flags.h"
#include "platform/system/warning_box.h"

namespace {

// How often the game looks for a stop request while the box is up.
constexpr int kCheckEveryMs = 20;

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
