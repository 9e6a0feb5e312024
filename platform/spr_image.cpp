// Reading the header of an .SPR image, checked against the file's length.
#include "platform/spr_image.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Turns the bytes of an .SPR image into an SprInfo, with a length check ahead of each header read.
// The flags choose a direct or a paletted form, each with its own place for width and height. No
// pixels are copied: the result points into the caller's data and lasts only as long as it does.
// Refusals go through Refuse, which gives the reason and the false result.
bool Refuse(char* why, uint32_t whySize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool Refuse(char* why, uint32_t whySize, const char* format, ...) {
    // Without a buffer the reason is dropped; a reason too long for it is cut and still
    // NUL-terminated.
    if (why != nullptr && whySize > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, whySize, format, args);
        va_end(args);
    }
    return false;
}

}  // namespace

bool ReadSprInfo(uint8_t* data, uint32_t length, SprInfo* info) {
    return ReadSprInfo(data, length, info, nullptr, 0);
}

bool ReadSprInfo(uint8_t* data, uint32_t length, SprInfo* info, char* why, uint32_t whySize) {
    if (data == nullptr || length < 6)
        return Refuse(why, whySize, "it holds %u bytes, too few for an image header", length);
    const uint16_t flags = GetLE16(data + 2);
    if ((flags & 3) == 0) {
        if ((flags & 4) == 0)
            return Refuse(why, whySize, "its flags 0x%04X name no image form", unsigned{flags});
        if (length < 14)
            return Refuse(why, whySize, "it holds %u bytes, too few for its header", length);
        const uint32_t width = GetLE16(data + 6);
        const uint32_t height = GetLE16(data + 8);
        *info = {SPR_DIRECT, nullptr, width, height, data + 12};
        // Counted in 64 bits, as 65535 x 65535 x 2 would wrap in 32. A 4 x 2 image needs 14 + 16 =
        // 30 bytes.
        const uint64_t needed = 14 + uint64_t{width} * height * 2;
        if (needed > length)
            return Refuse(why, whySize, "its %u x %u pixels need %llu bytes and it holds %u", width,
                          height, static_cast<unsigned long long>(needed), length);
        return true;
    }
    // Flag 1 wins when flag 2 is set too, and either one wins over flag 4.
    const uint32_t colours = (flags & 1) ? SPR_COLOURS_16 : SPR_COLOURS_256;
    const uint32_t header = 16 + 2 * colours;
    if (length < header)
        return Refuse(why, whySize, "it holds %u bytes, too few for its %u-colour header", length,
                      colours);
    if (GetLE16(data + 6) != 1)
        return Refuse(why, whySize, "its palette flag is %u, not 1", unsigned{GetLE16(data + 6)});
    const uint32_t width = GetLE16(data + 10 + 2 * colours);
    const uint32_t height = GetLE16(data + 12 + 2 * colours);
    // Two pixels share a byte in the 16-colour form: width 5 takes 3 bytes, padded to 4.
    uint64_t row = colours == SPR_COLOURS_16 ? (uint64_t{width} + 1) / 2 : width;
    row += row & 1;  // rows start at even offsets
    *info = {static_cast<int32_t>(colours), data + SPR_PALETTE_OFFSET, width, height,
             data + header};
    // By now *info is filled, so after a refusal only the false result says not to use it.
    const uint64_t needed = header + row * height;
    if (needed > length)
        return Refuse(why, whySize, "its %u x %u pixels need %llu bytes and it holds %u", width,
                      height, static_cast<unsigned long long>(needed), length);
    return true;
}
