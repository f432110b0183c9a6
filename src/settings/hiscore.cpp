// hisc.sav: the best score of each game mode, loaded at start-up and saved at exit.
#include "settings/hiscore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/safe_file.h"
#include "files/saved_files.h"
#include "files/whole_file.h"
#include "platform/message_box.h"

namespace {

constexpr char kFileName[] = "hisc.sav";
constexpr char kMagic[6] = {'t', 'o', 'v', 'r', 'e', 'k'};
constexpr size_t kRecordOffset = 7;  // the record follows the magic and its 0x00
constexpr size_t kRecordSize = 8;
constexpr size_t kFileSize = kRecordOffset + kRecordSize;

// The game's own words, and the same in English on the line under them.
struct Message {
  const char* text;
  const char* english;
};
constexpr Message kReadFailed{"セーブファイルの読み込みに失敗しました。",
                              "Reading the save file hisc.sav failed."};
constexpr Message kUnexpectedFormat{"予期しないファイル形式です。",
                                    "hisc.sav is not a save file of this game."};
constexpr Message kSaveFailed{"ファイルの保存に失敗しました。", "Saving the file hisc.sav failed."};

void Report(const Message& message) {
  ShowMessageBox(message.text, message.english);
}

int32_t FromLittleEndian(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

void AppendLittleEndian(std::vector<uint8_t>& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The record after the magic and the first 0x00 (any bytes may come between the two), or the
// message that says why the content is not a hiscore file.
const Message* ParseRecord(const std::vector<uint8_t>& buffer, int32_t record[2]) {
  if (buffer.size() < sizeof kMagic || std::memcmp(buffer.data(), kMagic, sizeof kMagic) != 0) {
    return &kUnexpectedFormat;
  }
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(buffer.data(), 0, buffer.size()));
  if (zero == nullptr) return &kUnexpectedFormat;
  const size_t recordAt = static_cast<size_t>(zero - buffer.data()) + 1;
  if (buffer.size() - recordAt < kRecordSize) return &kUnexpectedFormat;
  record[0] = FromLittleEndian(buffer.data() + recordAt);
  record[1] = FromLittleEndian(buffer.data() + recordAt + 4);
  return nullptr;
}

// What the existing file holds: the bytes past the record, which a save keeps, and the record
// itself when it is one. false if the file exists but cannot be read.
struct SavedFile {
  std::vector<uint8_t> tail;
  bool hasRecord = false;
  int32_t record[2] = {0, 0};
};

bool ReadSavedFile(SavedFile& saved) {
  saved = SavedFile{};
  std::vector<uint8_t> whole;
  const ReadResult read = ReadWholeFile(kFileName, whole, kMaxHiscoreSize);
  if (read == ReadResult::kMissing) return true;
  if (read != ReadResult::kOk) return false;
  if (whole.size() > kFileSize) saved.tail.assign(whole.begin() + kFileSize, whole.end());
  saved.hasRecord = ParseRecord(whole, saved.record) == nullptr;
  return true;
}

// Set when the load found a hisc.sav that is no regular file or is over its cap: that file is
// the player's and is never replaced, so no best score is saved over it.
bool g_refused = false;

}  // namespace

bool LoadHiscore(int32_t record[2]) {
  std::vector<uint8_t> buffer;
  const ReadResult read = ReadWholeFile(kFileName, buffer, kMaxHiscoreSize);
  g_refused = read == ReadResult::kRefused;
  // Missing, refused or not to be opened: no message, nothing deleted.
  if (read != ReadResult::kOk && read != ReadResult::kReadError) return false;

  int32_t loaded[2] = {0, 0};
  const Message* error =
      read == ReadResult::kReadError ? &kReadFailed : ParseRecord(buffer, loaded);
  if (error != nullptr) {
    buffer.clear();
    buffer.shrink_to_fit();
    Report(*error);
    std::error_code ignored;
    if (std::filesystem::remove(kFileName, ignored)) ForgetSavedFile(kFileName);
    return false;
  }
  record[0] = loaded[0];
  record[1] = loaded[1];
  return true;
}

bool SaveHiscore(const int32_t record[2]) {
  if (g_refused) {
    std::fprintf(stderr,
                 "kessaria: hisc.sav is not a regular file of at most %llu bytes; it is left as "
                 "it is and the new best score is not saved\n",
                 static_cast<unsigned long long>(kMaxHiscoreSize));
    g_refused = false;  // said once
    return false;
  }
  const bool replaceable = CanReplaceFile(kFileName);
  const bool writable = CanWriteFileInPlace(kFileName);
  // A file or folder that cannot be written is a silent failure, as it always was.
  if (!replaceable && !writable) return false;

  // Another copy of the game may have saved a higher best since this one loaded the file:
  // the save keeps the higher best of each mode, so no best is ever lowered.
  SavedFile saved;
  const bool readable = ReadSavedFile(saved);
  int32_t best[2] = {record[0], record[1]};
  if (saved.hasRecord) {
    for (int mode = 0; mode < 2; ++mode) best[mode] = std::max(best[mode], saved.record[mode]);
  }

  std::vector<uint8_t> content(kMagic, kMagic + sizeof kMagic);
  content.push_back(0);
  AppendLittleEndian(content, best[0]);
  AppendLittleEndian(content, best[1]);
  bool ok = false;
  if (replaceable && readable) {
    content.insert(content.end(), saved.tail.begin(), saved.tail.end());
    ok = ReplaceFileSafely(kFileName, content);
  } else if (writable) {
    // The folder takes no new file, or the file cannot be read for its tail: the record goes
    // over the first 15 bytes and whatever follows them stays.
    ok = WriteFileInPlace(kFileName, content, false);
  }
  if (!ok) Report(kSaveFailed);
  return ok;
}
