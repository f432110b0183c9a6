// Odd files where the game reads one of its own: FIFOs, devices, folders, loops of links,
// files over their kind's cap or exactly at it, files without read permission. Each case runs
// through the real readers in a child process, which also measures its own peak memory; the
// odd file must come through untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "files/file_limits.h"
#include "files/whole_file.h"
#include "platform/draw.h"
#include "platform/resource_file.h"
#include "platform/sound.h"
#include "settings/hiscore.h"
#include "settings/volume_settings.h"
#include "support/file_snapshot.h"
#include "support/png_files.h"
#include "support/test_env.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

enum class Odd {
  kFifo,
  kLinkToDevZero,
  kFolder,
  kOverCap,
  kAtCap,
  kLinkLoop,
  kUnreadable,
  kHugePicture
};

const char* NameOf(Odd odd) {
  static const char* const kNames[] = {"FIFO",
                                       "link to /dev/zero",
                                       "folder",
                                       "over cap",
                                       "exactly at cap",
                                       "loop of links",
                                       "no read permission",
                                       "picture over the pixel cap"};
  return kNames[static_cast<int>(odd)];
}

std::vector<uint8_t> SourceFile(const char* path) {
  std::vector<uint8_t> bytes;
  ReadWholeFile((std::string(KESSARIA_SOURCE_DIR) + "/" + path).c_str(), bytes, kMaxResourceSize);
  return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> SmallArchive() {
  std::vector<uint8_t> out;
  std::string error;
  BuildArchive({{"a.txt", Bytes("archived")}}, ArchiveOptions{}, out, error);
  return out;
}

// One kind of file the game reads: where it lives, its cap, the start of a good file, and the
// game's own reader. read returns whether the file's content was taken in.
struct Kind {
  const char* name;
  const char* file;
  uint64_t cap;
  std::function<std::vector<uint8_t>()> good;
  std::function<bool()> read;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"config.ini", "config.ini", kMaxConfigSize, [] { return Bytes("[Volume]\nWav=7\n"); },
       [] {
         LoadWavVolume();
         SaveWavVolume();  // the write-back at exit
         return g_wavVolume == 7;
       }},
      {"hisc.sav", "hisc.sav", kMaxHiscoreSize,
       [] { return Bytes(std::string("tovrek\0\xd2\x04\0\0\0\0\0\0", 15)); },
       [] {
         int32_t record[2] = {0, 0};
         const bool loaded = LoadHiscore(record) && record[0] == 1234;
         if (!loaded) record[0] = 5000;  // a new best, saved at exit
         SaveHiscore(record);
         return loaded;
       }},
      {"image", "res/img/title_bg.png", kMaxImageSize, [] { return SourceFile("res/img/box.png"); },
       [] { return LoadImage("res/img/title_bg.png") >= 0; }},
      {"sound", "res/se/start.wav", kMaxSoundSize, [] { return SourceFile("res/se/start.wav"); },
       [] { return LoadSound("res/se/start.wav", 1) >= 0; }},
      {"archive", "res.rsf", kMaxArchiveSize, SmallArchive,
       [] {
         UseArchives(1);
         std::vector<uint8_t> member;
         return FileReadAll("res/a.txt", member, kMaxResourceSize) && member == Bytes("archived");
       }},
  };
  return kinds;
}

// A small, well-formed PNG whose header claims 20000 x 20000 pixels.
std::vector<uint8_t> HugePicture() {
  std::vector<uint8_t> png = SourceFile("res/img/box.png");
  test_support::SetPngSize(png, 20000, 20000);
  return png;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, uint64_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);  // sparse past the bytes
}

void Make(const Kind& kind, Odd odd, const fs::path& path) {
  fs::create_directories(path.parent_path());
  switch (odd) {
    case Odd::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Odd::kLinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Odd::kFolder:
      fs::create_directory(path);
      break;
    case Odd::kOverCap:
      WriteFile(path, kind.good(), kind.cap + 1);
      break;
    case Odd::kAtCap:
      WriteFile(path, kind.good(), kind.cap);
      break;
    case Odd::kLinkLoop:
      fs::create_symlink(path.filename(), path);
      break;
    case Odd::kUnreadable: {
      const std::vector<uint8_t> good = kind.good();
      WriteFile(path, good, good.size());
      fs::permissions(path, fs::perms::none);
      break;
    }
    case Odd::kHugePicture: {
      const std::vector<uint8_t> png = HugePicture();
      WriteFile(path, png, png.size());
      break;
    }
  }
}

class OddFilesTest : public testing::Test {
 protected:
  // The unprivileged child must be able to enter the folder.
  void SetUp() override {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  }

  // Runs one case in a child in the run folder: 0 when the file was read exactly when
  // expected and the peak memory grew by no more than the file's cap (if read) and 16 MiB.
  int Run(const Kind& kind, Odd odd) {
    const bool expectRead = odd == Odd::kAtCap;
    const long allowedKiB = static_cast<long>((expectRead ? kind.cap : 0) / 1024) + 16 * 1024;
    auto body = [&] {
      if (chdir(dir_.path().c_str()) != 0) return 3;
      const long before = PeakKiB();
      const bool read = kind.read();
      const long grown = PeakKiB() - before;
      if (read != expectRead) return 1;
      return grown <= allowedKiB ? 0 : 2;
    };
    if (odd == Odd::kUnreadable) return test_support::RunUnprivileged(body);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempFolder dir_{"kessaria_odd_"};
};

TEST_F(OddFilesTest, EachKindRefusesWhatIsNoPlainFileOfItsSizeAndLeavesItAlone) {
  const Odd kOdd[] = {Odd::kFifo,  Odd::kLinkToDevZero, Odd::kFolder,    Odd::kOverCap,
                      Odd::kAtCap, Odd::kLinkLoop,      Odd::kUnreadable};
  for (const Kind& kind : Kinds()) {
    std::vector<Odd> odds(std::begin(kOdd), std::end(kOdd));
    if (std::string(kind.name) == "image") odds.push_back(Odd::kHugePicture);
    for (Odd odd : odds) {
      SCOPED_TRACE(std::string(kind.name) + ", " + NameOf(odd));
      const fs::path path = dir_ / kind.file;
      Make(kind, odd, path);
      const FileSnapshot before = TakeSnapshot(path);
      // 1: read when it should not be (or not when it should); 2: memory grew too much.
      EXPECT_EQ(Run(kind, odd), 0);
      const FileSnapshot after = TakeSnapshot(path);
      if (odd == Odd::kAtCap && before.size <= kSnapshotHashedSize) {
        // A good file may be written back at exit, with the same content.
        EXPECT_EQ(after.size, before.size);
        EXPECT_EQ(after.hash, before.hash);
      } else {
        EXPECT_EQ(after, before);
      }
      std::error_code ec;
      fs::remove_all(dir_.path(), ec);
      fs::create_directories(dir_.path());
    }
  }
}

// A file that gives fewer bytes than its size says is not read at all: partial content would
// pass for the whole file. A sysfs attribute claims 4096 bytes and gives a few, as a file cut
// short while it is read does.
TEST(ShortFiles, FileGivingLessThanItsSizeIsNotRead) {
  const char* path = "/sys/devices/system/cpu/online";
  ASSERT_TRUE(fs::is_regular_file(path));
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_FALSE(FileReadAll(path, out, kMaxResourceSize));
  EXPECT_TRUE(out.empty());
}

}  // namespace
