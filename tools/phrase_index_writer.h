// The commentary's phrase index, comment.wnt: one u32 per entry, the offset of the entry's
// NUL-terminated phrase name further on in the same file (0 for an entry left unused).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// An empty name leaves its entry unused.
std::vector<uint8_t> PhraseIndexFile(const std::vector<std::string>& names);

}  // namespace tools
