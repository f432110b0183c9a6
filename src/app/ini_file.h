// INI files read and written with the semantics of the Windows profile calls.
#pragma once
#include <string>

// The value of key in section as an integer, or def when the file, section or key is missing
// (a file that is no regular file or is over kMaxConfigSize counts as missing).
// Names match without regard to ASCII case. A value that is not a plain decimal number reads
// as its leading decimal digits after an optional sign (none: 0).
int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int def);
// Stores value under key in section: an existing key's value is replaced in place, a missing
// key goes at the end of its section, a missing section at the end of the file, a missing file
// is created; every other line stays byte for byte. false if the file cannot be written, or
// exists but cannot be read, is no regular file or is over kMaxConfigSize (it is left alone).
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);
