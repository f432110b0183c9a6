// The list of replays the board has answered, kept as replays/board-sent.txt.
#pragma once
#include <filesystem>
#include <set>
#include <string>

// The file's name inside the replays folder.
inline constexpr const char* kSentListName = "board-sent.txt";

// The replay file names (plain names ending in .krp) listed in folder's board-sent.txt. A
// missing, unreadable or damaged file (bad first line, a bad name, no closing count or a count
// that does not match) reads as an empty list: everything is sent again, and the board answers
// 409 for what it holds.
std::set<std::string> ReadSentList(const std::filesystem::path& folder);
// Writes names as folder's board-sent.txt through a temporary file and a rename. false when it
// cannot be written (the old file then stays).
bool SaveSentList(const std::filesystem::path& folder, const std::set<std::string>& names);
// True for a name the list may hold: 1 to 100 letters, digits, - _ . ending in .krp.
bool IsReplayListName(const std::string& name);
