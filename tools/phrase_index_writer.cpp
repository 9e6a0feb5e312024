// The phrase index.
#include "tools/phrase_index_writer.h"

namespace tools {

// Reserves a table of little-endian offsets, then appends the names behind it, filling in each
// slot on the way. For "ab", "" and "c" the slots hold 12, 0 and 15.
std::vector<uint8_t> PhraseIndexFile(const std::vector<std::string>& names) {
    std::vector<uint8_t> out(4 * names.size(), 0);
    for (size_t e = 0; e < names.size(); ++e) {
        if (names[e].empty()) continue;
        const auto offset = static_cast<uint32_t>(out.size());
        for (int i = 0; i < 4; ++i) out[4 * e + static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
        out.insert(out.end(), names[e].begin(), names[e].end());
        out.push_back(0);
    }
    return out;
}

}  // namespace tools
