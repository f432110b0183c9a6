// A fresh temporary folder with a name no other folder has.
#include <random>
#include <system_error>

#include "support/test_env.h"

std::filesystem::path MakeTempFolder(const std::string& stem) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path folder = base / (stem + std::to_string(random() % 1000000000));
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec) throw std::filesystem::filesystem_error("MakeTempFolder", folder, ec);
  }
}
