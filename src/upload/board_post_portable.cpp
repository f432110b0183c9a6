// Builds without an uploader of their own (the web page posts with fetch).
#include "upload/board_post.h"

bool BoardPostBuiltIn() {
  return false;
}

BoardPostResult PostReplay(const std::string&, const std::vector<uint8_t>&,
                           const std::atomic<bool>&) {
  BoardPostResult result;
  result.error = "this build does not send replays";
  return result;
}
