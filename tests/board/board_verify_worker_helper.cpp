// A verifier process for the pool's tests: RunVerifyWorker on standard input and output. With
// --hang-once FOLDER, the first such process to claim FOLDER takes its first job, writes its
// pid to FOLDER/pid and then hangs instead of answering; the processes after it verify.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board_verify_worker.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hang-once") == 0) {
    const std::string folder = argv[2];
    if (mkdir((folder + "/claimed").c_str(), 0700) == 0) {
      char first = 0;
      if (read(0, &first, 1) != 1) return 1;
      const std::string written = folder + "/pid.new";
      FILE* f = std::fopen(written.c_str(), "w");
      if (f == nullptr) return 1;
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
      std::rename(written.c_str(), (folder + "/pid").c_str());
      for (;;) pause();
    }
  }
  return RunVerifyWorker(0, 1);
}
