// Builds for systems with no poster of their own (neither libcurl set up nor WinHTTP).
#include "upload/upload_post.h"

bool BoardPostBuiltIn() {
  return false;
}

BoardPostResult PostReplay(const std::string&, const std::vector<uint8_t>&,
                           const std::atomic<bool>&) {
  BoardPostResult result;
  result.error = "this build does not send replays";
  return result;
}
