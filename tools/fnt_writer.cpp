// Writer of .FNT fonts, for the data builder and the tests' fixtures.
#include "tools/fnt_writer.h"

#include "platform/bytes.h"

namespace tools {
namespace {

void PadTo4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

// Validates the whole font before writing anything, so a rejected font yields nullopt and no
// partial output.
std::optional<std::vector<uint8_t>> BuildFnt(const FntFont& font) {
    // Two pixels share a byte, so an even width keeps rows on byte boundaries and makes bitmap[at
    // + 1] below valid.
    if (font.cellWidth % 2 != 0) return std::nullopt;
    const size_t cells = size_t{font.cellWidth} * font.height;
    uint16_t present = 0;
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        const std::vector<uint8_t>& bitmap = font.bitmaps[i];
        if (font.widths[i] != FNT_ABSENT) ++present;
        // Only an absent glyph may omit its bitmap; one supplied anyway is still checked and
        // written, though not counted in present.
        if (bitmap.empty() && font.widths[i] == FNT_ABSENT) continue;
        if (bitmap.size() != cells) return std::nullopt;
        for (uint8_t index : bitmap) {
            if (index > 15) return std::nullopt;
        }
    }

    std::vector<uint8_t> out;
    AppendLE16(out, 0);
    AppendLE16(out, 1);  // 16 colours
    AppendLE16(out, present);
    AppendLE16(out, font.cellWidth);
    AppendLE16(out, font.height);
    out.insert(out.end(), font.codes.begin(), font.codes.end());
    out.insert(out.end(), font.widths.begin(), font.widths.end());
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        // Aligns each glyph to 4 bytes from the start of the output.
        PadTo4(out);
        const std::vector<uint8_t>& bitmap = font.bitmaps[i];
        for (size_t at = 0; at < cells; at += 2) {
            // Absent glyphs still take a full cell of zeros, so a glyph's offset depends only on
            // its index.
            const uint8_t left = bitmap.empty() ? 0 : bitmap[at];
            const uint8_t right = bitmap.empty() ? 0 : bitmap[at + 1];
            // The left pixel takes the low nibble: left 3 and right 10 give 0xA3.
            out.push_back(static_cast<uint8_t>(left | right << 4));
        }
    }
    PadTo4(out);
    for (uint16_t colour : font.palette) AppendLE16(out, colour);
    return out;
}

}  // namespace tools
