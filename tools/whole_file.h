// A whole file read into memory, for the writers that take outside inputs and for the tests.
#pragma once

#include <optional>
#include <string>

namespace tools {

// The bytes of the file at path; nothing when it cannot be opened or read to its end.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace tools
