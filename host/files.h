// Files under the data root: the game's paths ("ingame\lang.txt", any case) to real files.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The data root; the game's working directory. Default ".". Set at start (not thread-safe).
void SetDataRoot(const std::string& root);
const std::string& DataRoot();

// Resolves a game path one component at a time, case-insensitively, under the root: an exact
// match wins, else the first case-insensitive match of the sorted directory listing. Backslashes
// and slashes both separate. For a file to be created the last component may be missing and is
// kept as written. Returns nothing for a path that would leave the root (an absolute path, a ".."
// component, a drive letter), one with an empty or "." component, or one whose directories (or,
// unless forCreate, whose file) do not exist.
std::optional<std::string> ResolveGamePath(std::string_view gamePath, bool forCreate = false);

// fopen of a resolved game path (a mode with "w" or "a" may create the file); nullptr when it
// cannot be resolved or opened.
FILE* OpenGameFile(std::string_view gamePath, const char* mode);

// Renames one game file over another (atomically on the same file system). False on failure.
bool RenameGameFile(std::string_view from, std::string_view to);

// Removes a game file; false when it did not exist or could not be removed.
bool RemoveGameFile(std::string_view gamePath);

}  // namespace host
