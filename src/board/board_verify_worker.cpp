// The verifier process: blocking reads and writes on the two descriptors it is given.
#include "board/board_verify_worker.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "board/board_verify.h"
#include "board/board_verify_wire.h"

namespace {

// Serves jobs in a loop until its input ends: a length and a replay are read whole, played, and
// answered with a length and a result before the next job is read. Telling an end before the first
// byte from one partway through lets the loop return 0 between jobs and 1 inside one.
enum class Read { kFull, kEnd, kBroken };

// Reads size bytes; kEnd when in ends before the first of them.
Read ReadFull(int in, uint8_t* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(in, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::kBroken;
    if (n == 0) return got == 0 ? Read::kEnd : Read::kBroken;
    got += static_cast<size_t>(n);
  }
  return Read::kFull;
}

bool WriteFull(int out, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(out, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int RunVerifyWorker(int in, int out) {
  std::vector<uint8_t> job;
  for (;;) {
    uint8_t length[kVerifyLengthBytes];
    const Read head = ReadFull(in, length, sizeof length);
    if (head == Read::kEnd) return 0;
    if (head == Read::kBroken) return 1;
    const uint32_t size = GetVerifyLength(length);
    // Checked before the resize, so a wrong length cannot ask for up to 4 GiB.
    if (size > kMaxVerifyBytes) return 1;
    job.resize(size);
    // Even kEnd is a failure here, since the length has already come; a size of 0 reads nothing
    // and gives kFull.
    if (ReadFull(in, job.data(), size) != Read::kFull) return 1;
    const std::vector<uint8_t> result = EncodeVerifyResult(VerifyReplay(job.data(), size));
    PutVerifyLength(length, static_cast<uint32_t>(result.size()));
    if (!WriteFull(out, length, sizeof length) || !WriteFull(out, result.data(), result.size())) {
      return 1;
    }
  }
}
