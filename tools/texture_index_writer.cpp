// Texture index files, record by record.
#include "tools/texture_index_writer.h"

#include <random>

#include "platform/texture_space.h"

namespace tools {

std::vector<uint8_t> BuildTextureIndex(const std::vector<TextureIndexRecord>& records) {
    // The extra record stays zero and ends the file. The zero fill also supplies the bytes after
    // the height in each record.
    std::vector<uint8_t> bytes((records.size() + 1) * TEXTURE_INDEX_RECORD, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* r = bytes.data() + i * TEXTURE_INDEX_RECORD;
        // Shifting the bytes out fixes the file's order whatever the machine's own: the key 0x0102
        // starts with 02 01.
        for (int b = 0; b < 8; ++b) r[b] = static_cast<uint8_t>(records[i].key >> (8 * b));
        r[8] = static_cast<uint8_t>(records[i].width);
        r[9] = static_cast<uint8_t>(records[i].width >> 8);
        r[10] = static_cast<uint8_t>(records[i].height);
        r[11] = static_cast<uint8_t>(records[i].height >> 8);
    }
    return bytes;
}

std::vector<TextureIndexRecord> MixedTextureIndex(size_t count, uint64_t keys, uint32_t seed) {
    std::mt19937 random(seed);
    // Six in ten sides are below 40 and three below 260. The rest are drawn below 70000 and wrap
    // in 16 bits, so 69999 becomes 4463.
    const auto side = [&random] {
        const auto pick = static_cast<uint32_t>(random() % 10);
        return static_cast<uint16_t>(pick < 6   ? random() % 40
                                     : pick < 9 ? random() % 260
                                                : random() % 70000);
    };
    std::vector<TextureIndexRecord> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Width, height and key are drawn in this order. Changing it would change the records a
        // seed yields.
        const uint16_t width = side();
        const uint16_t height = side();
        // Keys run from 1 to `keys`, which must not be 0. A key is never zero, so no record can
        // pass for the end record, even with both sides 0.
        records.push_back({1 + random() % keys, width, height});
    }
    return records;
}

}  // namespace tools
