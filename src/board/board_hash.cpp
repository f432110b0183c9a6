// SHA-256 through OpenSSL's one-shot digest.
#include "board/board_hash.h"

#include <openssl/evp.h>

#include <stdexcept>

// Fingerprints a byte buffer; a failed digest or a length other than 32 throws, so a half-filled
// hash is never returned.
ReplayHash HashReplay(const uint8_t* data, size_t size) {
  ReplayHash hash{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, hash.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != hash.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  return hash;
}
