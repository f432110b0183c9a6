// hisc.sav tests: the shared fixture (a fresh folder, message boxes recorded) and file helpers.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/safe_file.h"
#include "gtest/gtest.h"
#include "platform/scripted.h"
#include "support/scene_fixture.h"

namespace hiscore_test {

namespace fs = std::filesystem;
using Bytes = std::string;

inline const std::string kFormatMessage = "MessageBox 予期しないファイル形式です。";
inline const std::string kSaveMessage = "MessageBox ファイルの保存に失敗しました。";

// The file for bests of 1000 and 250.
inline const Bytes kValid("tovrek\0\xE8\x03\0\0\xFA\0\0\0", 15);

using scene_test::ReadFile;

inline void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> FilesHere() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

inline constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::others_read;

// A fresh current directory; message boxes are recorded in the script log.
class HiscoreTest : public testing::Test {
 protected:
  void SetUp() override { EnableScriptedMode(ScriptedConfig{}); }
  void TearDown() override {
    SetReplaceFileHook(nullptr);
    DisableScriptedMode();
  }
  scene_test::GameDir dir_{false};
};

}  // namespace hiscore_test
