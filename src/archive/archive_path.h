// Full paths for the archive search. On Linux the full path keeps its own letter case (file
// names are case-sensitive); folder comparisons and member names ignore ASCII case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The components of path made absolute against cwd: split at "/" and "\\", empty and "."
// components dropped, ".." removing the last one (never above the root). A path beginning
// with a separator starts at the root.
std::vector<std::string> FullPathComponents(std::string_view cwd, std::string_view path);
// "/" followed by the first count components joined with "/".
std::string JoinPath(const std::vector<std::string>& components, size_t count);
// True if the first prefix.size() components of path equal prefix, ignoring ASCII case.
bool StartsWithFolder(const std::vector<std::string>& path, const std::vector<std::string>& prefix);
