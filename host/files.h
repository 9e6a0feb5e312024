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
// component, a drive letter, or a symbolic link whose target lies outside the root or leads
// nowhere), one with an empty or "." component, or one whose directories (or, unless forCreate,
// whose file) do not exist.
std::optional<std::string> ResolveGamePath(std::string_view gamePath, bool forCreate = false);

// What a game path names: nothing, a regular file, or anything else (a directory, a FIFO, a
// device, a path that is refused).
enum class GameFileKind { Missing, Regular, Other };
GameFileKind GameFileKindOf(std::string_view gamePath);

// fopen of a resolved game path (a mode with "w" or "a" may create the file); nullptr when it
// cannot be resolved or opened, or when it is not a regular file (a FIFO or a device is never
// waited for). errno then says why.
FILE* OpenGameFile(std::string_view gamePath, const char* mode);

// Creates a new file for writing ("wb"), never through a link and never over anything already
// there (whatever the case of its name): nullptr when the name is taken or cannot be created.
FILE* CreateGameFile(std::string_view gamePath);

// Flushes a written file to the disk and closes it: false when any step failed (the stream is
// closed either way).
bool FinishGameFile(FILE* file);

// Renames one game file over another (atomically on the same file system; a link in the target's
// place is replaced, not followed). False on failure.
bool RenameGameFile(std::string_view from, std::string_view to);

// Removes a game file, or a link itself and not its target (never a directory); false when there
// was none or it could not be removed.
bool RemoveGameFile(std::string_view gamePath);

}  // namespace host
