// Full paths for the archive search, for POSIX and Windows paths alike. The full path keeps its
// own letter case (Linux file names are case-sensitive; Windows ignores case when it opens the
// candidates); folder comparisons and member names ignore ASCII case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The components of path made absolute against cwd: split at "/" and "\\", empty and "."
// components dropped, ".." removing the last one (never above the root). A path beginning
// with a separator starts at the root (of cwd's drive, if it has one); one beginning with a
// drive letter ("C:") is full, the drive its first component.
std::vector<std::string> FullPathComponents(std::string_view cwd, std::string_view path);
// The first count components joined with "/", after a "/" unless they start with a drive ("C:").
std::string JoinPath(const std::vector<std::string>& components, size_t count);
// How many leading components name a root rather than a folder: 1 for a drive, else 0.
size_t RootComponents(const std::vector<std::string>& components);
// True if the first prefix.size() components of path equal prefix, ignoring ASCII case.
bool StartsWithFolder(const std::vector<std::string>& path, const std::vector<std::string>& prefix);
