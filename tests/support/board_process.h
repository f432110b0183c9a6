// A kessaria-board server run by a test as a child process, on a free loopback port.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace test_support {

class BoardProcess {
 public:
  BoardProcess() = default;
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;
  ~BoardProcess() { Stop(SIGTERM); }

  // Starts program with args and --port port (0: a free one); true once it says where it
  // listens (within 20 s).
  bool Start(const std::string& program, std::vector<std::string> args, int port = 0) {
    args.insert(args.begin(), program);
    args.emplace_back("--port");
    args.emplace_back(std::to_string(port));
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // The server ends with the test, even when the test dies.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    const bool ok = ReadPort(out[0]);
    close(out[0]);
    return ok;
  }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }  // the server's process; -1 once it has ended
  // Sends sig without waiting (SIGSTOP: a server that takes connections and never answers).
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // Sends sig and waits for the end; the exit status as waitpid gives it, or -1.
  int Stop(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  bool ReadPort(int fd) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c = 0;
      if (read(fd, &c, 1) != 1) return false;
      if (c != '\n') {
        line += c;
        continue;
      }
      const size_t colon = line.rfind(':');
      if (line.find("listening") == std::string::npos || colon == std::string::npos) return false;
      port_ = std::stoi(line.substr(colon + 1));
      return port_ > 0;
    }
    return false;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace test_support
