// The Linux desktop integration: the menu entry and metainfo validate; the launcher's folder
// set-up in the player's home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_limits.h"
#include "files/whole_file.h"
#include "support/test_env.h"

namespace {

// Runs a shell command line; returns its exit status, or -1 if it did not exit normally.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const char* name) {
  return Shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

TEST(DesktopFiles, MenuEntryAndMetainfoValidate) {
  ASSERT_TRUE(HaveTool("desktop-file-validate") && HaveTool("appstreamcli"))
      << "desktop-file-validate or appstreamcli is missing: tools/setup-deps.sh test installs them";
  EXPECT_EQ(Shell("desktop-file-validate dist/kessaria.desktop"), 0);
  EXPECT_EQ(Shell("appstreamcli validate --no-net dist/io.github.kessaria.Kessaria.metainfo.xml "
                  ">/dev/null"),
            0);
}

std::string ReadFile(const std::string& path) {
  std::string text;
  ReadWholeFile(path.c_str(), text, kMaxResourceSize);
  return text;
}

// An installed tree with the launcher as the install step writes it and a stand-in for the game
// that reports the folder it was started in, what res points to, and its arguments.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        Shell("mkdir -p '" + root_ + "/prefix/bin' '" + root_ + "/prefix/libexec/kessaria' '" +
              root_ + "/prefix/share/kessaria/res' '" + root_ + "/home'"),
        0);
    std::string script = ReadFile("dist/kessaria.in");
    for (auto [key, value] : {std::pair<std::string, std::string>{"@KESSARIA_BIN_TO_PREFIX@", ".."},
                              {"@KESSARIA_DATA_DIR@", "share/kessaria"},
                              {"@KESSARIA_LIBEXEC_DIR@", "libexec/kessaria"}}) {
      for (size_t at; (at = script.find(key)) != std::string::npos;)
        script.replace(at, key.size(), value);
    }
    ASSERT_EQ(script.find("@KESSARIA_"), std::string::npos) << "an unsubstituted placeholder";
    std::ofstream(root_ + "/prefix/bin/kessaria") << script;
    std::ofstream(root_ + "/prefix/libexec/kessaria/kessaria")
        << "#!/bin/sh\n{ pwd -P; echo \"$(readlink res)\"; echo \"$*\"; } > '" << root_
        << "/report'\n";
    ASSERT_EQ(Shell("chmod +x '" + root_ + "/prefix/bin/kessaria' '" + root_ +
                    "/prefix/libexec/kessaria/kessaria'"),
              0);
  }

  // Starts the launcher with the given environment assignments; returns its exit status.
  int Run(const std::string& env) {
    return Shell("env -u XDG_DATA_HOME " + env + " '" + root_ + "/prefix/bin/kessaria' a b");
  }
  std::vector<std::string> Report() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(root_ + "/report"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  TempFolder folder_{"kessaria_launcher_"};
  const std::string root_ = folder_.path().string();
};

TEST_F(Launcher, StartsTheGameInThePlayersFolderWithALinkToTheData) {
  const std::string data = root_ + "/prefix/share/kessaria/res";
  struct Case {
    std::string env, folder;
  } const cases[] = {
      {"XDG_DATA_HOME='" + root_ + "/xdg'", root_ + "/xdg/kessaria"},
      {"HOME='" + root_ + "/home'", root_ + "/home/.local/share/kessaria"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    for (int run = 0; run < 2; ++run) {  // made on the first start, reused on the next
      ASSERT_EQ(Run(c.env), 0);
      const std::vector<std::string> report = Report();
      ASSERT_EQ(report.size(), 3u);
      char real[4096];
      ASSERT_NE(realpath(c.folder.c_str(), real), nullptr);
      EXPECT_EQ(report[0], real);
      EXPECT_EQ(report[1], data);
      EXPECT_EQ(report[2], "a b");
    }
  }
}

TEST_F(Launcher, RepointsAStaleLinkButLeavesAPlayersOwnFolderAlone) {
  const std::string folder = root_ + "/xdg/kessaria";
  ASSERT_EQ(Shell("mkdir -p '" + folder + "' && ln -s /nonexistent '" + folder + "/res'"), 0);
  ASSERT_EQ(Run("XDG_DATA_HOME='" + root_ + "/xdg'"), 0);
  EXPECT_EQ(Report().at(1), root_ + "/prefix/share/kessaria/res");

  ASSERT_EQ(Shell("rm '" + folder + "/res' && mkdir '" + folder + "/res'"), 0);
  ASSERT_EQ(Run("XDG_DATA_HOME='" + root_ + "/xdg'"), 0);
  EXPECT_EQ(Report().at(1), "") << "a real res folder must not be replaced by a link";
  struct stat st {};
  ASSERT_EQ(lstat((folder + "/res").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Launcher, RefusesToGuessWithoutAHomeFolder) {
  EXPECT_NE(Run("-u HOME"), 0);
}

}  // namespace
