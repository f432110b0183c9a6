// Portable helpers for the tests: environment variables and fresh temporary folders.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

// Sets an environment variable; keeps an existing value unless overwrite is true.
void SetTestEnv(const char* name, const char* value, bool overwrite);
// Makes a new, empty folder in the system's temporary folder whose name starts with stem.
std::filesystem::path MakeTempFolder(const std::string& stem);

// A fresh temporary folder (MakeTempFolder), removed with all it holds when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& stem = "kessaria-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder itself.
  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A fresh temporary folder that is the current folder while the object lives; the folder that
// was current before comes back, and the temporary one goes, when the object goes.
class WorkFolder : public TempFolder {
 public:
  explicit WorkFolder(const std::string& stem = "kessaria-");
  ~WorkFolder();

 private:
  std::filesystem::path old_;
};

// The line break the game gives a new text file on this system, and whether a folder's
// permission bits can keep files out of it (a Windows folder's read-only flag does not).
#ifdef _WIN32
inline constexpr const char* kSystemLineBreak = "\r\n";
inline constexpr bool kFolderPermissions = false;
#else
inline constexpr const char* kSystemLineBreak = "\n";
inline constexpr bool kFolderPermissions = true;
#endif

// The lines, each ended with the system's line break: a new text file as the game writes it.
inline std::string SystemLines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text.append(line).append(kSystemLineBreak);
  return text;
}
