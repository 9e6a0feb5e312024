// Writer of resource sets: NAME.PTH (name, NUL, size, offset per entry) and NAME.DAT (the bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct ResourceEntry {
    std::string name;  // upper-cased when written
    std::vector<uint8_t> bytes;
};

struct ResourceSetFiles {
    std::vector<uint8_t> pth;
    std::vector<uint8_t> dat;
};

// The two files of a set, entries back to back in the given order. Nothing when a name holds a
// NUL byte or the data would not fit 32-bit offsets.
std::optional<ResourceSetFiles> BuildResourceSet(const std::vector<ResourceEntry>& entries);

// Writes directory/SETNAME.PTH and directory/SETNAME.DAT (set name upper-cased), creating the
// directory when it is missing. False, with the reason in `error` when given, on failure.
bool WriteResourceSet(const std::string& directory, const std::string& setName,
                      const std::vector<ResourceEntry>& entries, std::string* error = nullptr);

// Writes bytes to a file as they stand (for sets assembled by hand). False on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tools
