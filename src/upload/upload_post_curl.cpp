// Posting a replay with libcurl.
#include <curl/curl.h>

#include <mutex>

#include "upload/upload_post.h"

namespace {

constexpr size_t kMaxAnswer = 64 * 1024;

// Called for each piece of the answer as it arrives. Returning less than n makes libcurl fail the
// transfer, and PostReplay then reports status 0 with no body.
size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kMaxAnswer) return 0;  // more than any answer of the board: give up
  body->append(data, n);
  return n;
}

// libcurl calls this repeatedly during the transfer; a nonzero return aborts it.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

bool BoardPostBuiltIn() {
  return true;
}

BoardPostResult PostReplay(const std::string& address, const std::vector<uint8_t>& bytes,
                           const std::atomic<bool>& cancel) {
  // Posts may start on several threads: call_once makes the others wait until the global setup is
  // done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  BoardPostResult result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "libcurl could not start";
    return result;
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  char message[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which is unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // Never a null pointer: libcurl would then read the body from standard input.
  static const uint8_t kNothing = 0;
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes.empty() ? &kNothing : bytes.data());
  // The explicit size lets the body hold zero bytes; without it libcurl would measure the data
  // with strlen. The data is not copied, so bytes must stay unchanged until the transfer ends.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  // Progress calls are off by default, and CheckCancel would never run without this.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  const CURLcode code = curl_easy_perform(curl);
  // An HTTP error such as 404 also arrives here as CURLE_OK, with its status and body kept.
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
  } else {
    result.error = message[0] ? message : curl_easy_strerror(code);
    // A transfer that broke off may have left part of an answer.
    result.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}
