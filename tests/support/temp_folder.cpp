// Fresh temporary folders with names no other folder has, and their removal.
#include <random>
#include <system_error>

#include "support/test_env.h"

// Creates folders under random names and ties their removal, and the current directory, to object
// lifetimes. WorkFolder's destructor body runs before its base's, so the old current directory is
// back before the temporary one is deleted.
std::filesystem::path MakeTempFolder(const std::string& stem) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path folder = base / (stem + std::to_string(random() % 1000000000));
    std::error_code ec;
    // False with no error means the name already exists, so the loop draws another; a real error
    // throws.
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec) throw std::filesystem::filesystem_error("MakeTempFolder", folder, ec);
  }
}

TempFolder::TempFolder(const std::string& stem) : path_(MakeTempFolder(stem)) {}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

WorkFolder::WorkFolder(const std::string& stem)
    : TempFolder(stem), old_(std::filesystem::current_path()) {
  std::filesystem::current_path(path());
}

WorkFolder::~WorkFolder() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}
