// INI files read and written with the semantics of the Windows profile calls.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The value of key in section as an integer, or def when the file, section or key is missing
// (a file that is no regular file or is over kMaxConfigSize counts as missing).
// Names match without regard to ASCII case. A value that is not a plain decimal number reads
// as its leading decimal digits after an optional sign (none: 0).
int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int def);
// The value of key in section, trimmed and without one pair of quotes around it, or nullopt
// when the file, section or key is missing.
std::optional<std::string> IniReadString(const std::string& path, const std::string& section,
                                         const std::string& key);
// Stores value under key in section: an existing key's value is replaced in place, a missing
// key goes at the end of its section, a missing section at the end of the file, a missing file
// is created; every other line stays byte for byte. false if the file cannot be written, or
// exists but cannot be read, is no regular file or is over kMaxConfigSize (it is left alone).
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);
// Stores several keys of one section as IniWriteString does, in one write of the file.
bool IniWriteStrings(const std::string& path, const std::string& section,
                     const std::vector<std::pair<std::string, std::string>>& values);
