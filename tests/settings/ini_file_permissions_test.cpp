// config.ini under permission bits (Linux): read-only files and folders, a file written in place
// where its folder takes no new file, permissions kept by a replacement.
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "settings/ini_file.h"
#include "settings/volume_settings.h"
#include "support/scene_fixture.h"
#include "support/unprivileged.h"

namespace {

using scene_test::OtherFiles;
using scene_test::ReadFile;
using scene_test::WriteFile;

// Checks two refusals in turn: a file without write bits keeps its text, and a folder without a
// write bit gets no new file.
TEST(ConfigFile, ReadOnlyFileOrFolderIsLeftAloneSilently) {
  scene_test::GameDir dir(false);
  const std::string original = "[Volume]\nWav=7\n";
  WriteFile("config.ini", original);
  std::filesystem::permissions("config.ini", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  LoadWavVolume();
  // Differs from the 7 in the file, so a save that got through would show up as Wav=99.
  g_wavVolume = 99;
  SaveWavVolume();
  EXPECT_EQ(ReadFile("config.ini"), original);
  EXPECT_EQ(OtherFiles(), 0);

  std::filesystem::create_directory("locked");
  std::filesystem::current_path("locked");
  // The path goes through the parent because the current directory is already the folder itself.
  // The execute bit stays set so that names can still be looked up in it; only the right to add
  // entries is gone.
  std::filesystem::permissions(
      "../locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SaveWavVolume();
  std::filesystem::current_path("..");
  std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::is_empty("locked"));
}

TEST(ConfigFile, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  scene_test::GameDir dir(false);
  namespace fs = std::filesystem;
  // Wav=1000 shrinks to Wav=7, three bytes less, so a rewrite that did not cut the file would
  // leave three old bytes after the new end.
  WriteFile("config.ini", "[Volume]\nWav=1000\n; end\n");
  // Everyone may write the file, because the unprivileged run need not be its owner. The folder
  // below gives everyone read and execute only, so no second file can be made beside it and
  // renamed over it.
  fs::permissions("config.ini", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write);
  fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  g_wavVolume = 7;
  // Without root's rights, so that the folder's permission bits hold.
  const int result = test_support::RunUnprivileged([] {
    SaveWavVolume();
    return 0;
  });
  // The folder is opened again only after the run, since the closed folder is what rules out a
  // replacement.
  fs::permissions(".", fs::perms::owner_all);
  EXPECT_EQ(result, 0);
  // The whole new content, shorter than the old: nothing of the old is left at the end.
  EXPECT_EQ(ReadFile("config.ini"), "[Volume]\nWav=7\n; end\n");
  EXPECT_EQ(OtherFiles(), 0);
}

TEST(IniFile, ReplacedFileKeepsItsPermissions) {
  scene_test::GameDir dir(false);
  WriteFile("settings.ini", "[A]\nk=1\n");
  // Owner-only bits are narrower than the usual mode of a new file, so a replacement that did not
  // copy them would show in the last check.
  std::filesystem::permissions(
      "settings.ini", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Section and key are given in the other case: they must match [A] and k, and the file's own
  // spelling has to survive.
  ASSERT_TRUE(IniWriteString("settings.ini", "a", "K", "2"));
  EXPECT_EQ(ReadFile("settings.ini"), "[A]\nk=2\n");
  EXPECT_EQ(std::filesystem::status("settings.ini").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
