// Reading the header of an .SPR image, checked against the file's length.
#include "platform/spr_image.h"

bool ReadSprInfo(uint8_t* data, uint32_t length, SprInfo* info) {
    if (data == nullptr || length < 6) return false;
    const uint16_t flags = GetLE16(data + 2);
    if ((flags & 3) == 0) {
        if ((flags & 4) == 0 || length < 14) return false;
        const uint32_t width = GetLE16(data + 6);
        const uint32_t height = GetLE16(data + 8);
        *info = {SPR_DIRECT, nullptr, width, height, data + 12};
        return 14 + uint64_t{width} * height * 2 <= length;
    }
    const uint32_t colours = (flags & 1) ? SPR_COLOURS_16 : SPR_COLOURS_256;
    const uint32_t header = 16 + 2 * colours;
    if (length < header || GetLE16(data + 6) != 1) return false;
    const uint32_t width = GetLE16(data + 10 + 2 * colours);
    const uint32_t height = GetLE16(data + 12 + 2 * colours);
    uint64_t row = colours == SPR_COLOURS_16 ? (uint64_t{width} + 1) / 2 : width;
    row += row & 1;  // rows start at even offsets
    *info = {static_cast<int32_t>(colours), data + SPR_PALETTE_OFFSET, width, height,
             data + header};
    return header + row * height <= length;
}
