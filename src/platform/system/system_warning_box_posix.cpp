// The warning box on the desktop outside Windows: SDL's box, shown by a process of its own so
// that a stop request (a signal, or the game's window closed) ends it at once instead of waiting
// for a click. That process is the game's own program started anew with the box's text
// (RunWarningBoxProcess), not a copy of the running game: a copy made while the game's other
// threads (the sound, the GL driver's) hold locks inherits them held, and its first allocation
// can wait for ever. It leads a process group of its own, which takes any helper the box starts,
// and inherits no connection past standard error (not the game's link to the display, nor the
// sound device): the box opens a connection of its own.
#include <SDL.h>
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/run/run_flags.h"
#include "platform/system/system_warning_box.h"

namespace {

// How often the game looks for a stop request while the box is up.
constexpr int kCheckEveryMs = 20;
// The program's own file, which the box's process runs.
constexpr const char* kOwnProgram = "/proc/self/exe";
// The first argument of a box's process; the text follows it.
constexpr const char* kBoxArgument = "--show-warning-box";

// The name the program was started by, which the box's process is given as well; set once the
// entry point has asked RunWarningBoxProcess: only then does the program know the box's argument
// (a test program would run its tests again instead), and until then the box is shown here.
std::string g_programName;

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

// Starts the box's process, in a process group of its own; false when it cannot be started.
bool StartBoxProcess(const std::string& text, pid_t* child) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return false;
  }
  bool ready = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
  char* argv[] = {g_programName.data(), const_cast<char*>(kBoxArgument),
                  const_cast<char*>(text.c_str()), nullptr};
  ready = ready && posix_spawn(child, kOwnProgram, &actions, &attributes, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return ready;
}

}  // namespace

int RunWarningBoxProcess(int argc, const char* const* argv) {
  if (argc == 3 && std::strcmp(argv[1], kBoxArgument) == 0) {
    return ShowInThisProcess(argv[2]) ? 0 : 1;
  }
  if (argc >= 1 && argv[0]) g_programName = argv[0];
  return -1;
}

bool ShowSystemWarningBox(const std::string& text) {
  pid_t child = 0;
  if (g_programName.empty() || !StartBoxProcess(text, &child)) return ShowInThisProcess(text);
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
