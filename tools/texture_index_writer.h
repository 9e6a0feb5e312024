// Builds texture index files: 16-byte records of an 8-byte key, a width and a height, ended by a
// zero record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

struct TextureIndexRecord {
    uint64_t key;  // the 8 key bytes, the first in the low byte
    uint16_t width;
    uint16_t height;
};

// The file's bytes: each record with its two zero words, then the 16 zero bytes that end it.
std::vector<uint8_t> BuildTextureIndex(const std::vector<TextureIndexRecord>& records);

// `count` records of every kind, the same for a seed: small and large images, heights and widths
// of 0, sizes no page can take (and some above 65535 in 2 x width + height), and keys drawn from
// `keys` values so that they repeat. Enough of them fill the pages long before the end.
std::vector<TextureIndexRecord> MixedTextureIndex(size_t count, uint64_t keys, uint32_t seed);

}  // namespace tools
