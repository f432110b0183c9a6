// Building resource archives (for the packer tool and tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_key.h"

// One file to store: its path below the archived folder ("img/title.png") and its bytes.
struct ArchiveInput {
  std::string path;
  std::vector<uint8_t> data;
};

struct ArchiveOptions {
  int version = 3;       // 0 to 3
  bool compress = true;  // versions 2 and 3: compress members where that saves space
  ArchiveKey key = DefaultArchiveKey();
};

// Builds the scrambled archive bytes. False, with a message, for a bad version, an empty,
// "." or ".." path component, two names equal but for case, or an archive over 4 GB.
bool BuildArchive(const std::vector<ArchiveInput>& files, const ArchiveOptions& options,
                  std::vector<uint8_t>& out, std::string& error);
