// The files' controls for tests: game files that cannot be opened, read or written.
#pragma once

#include <string_view>

namespace host {

// Every open of that game path fails as if permission were denied (Open), or gives a stream
// whose reads fail with an input/output error (Read) or whose writes fail as on a full disk
// (Write). None lifts it; ClearFileFaults lifts them all.
enum class FileFault { None, Open, Read, Write };
void FailGameFile(std::string_view gamePath, FileFault fault);
void ClearFileFaults();

}  // namespace host
