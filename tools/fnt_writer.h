// Writer of .FNT fonts: 93 glyphs of one cell size at 4 bits a pixel, with a 16-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

constexpr int FNT_GLYPH_COUNT = 93;
constexpr uint8_t FNT_ABSENT = 255;

// A font as the file holds it. Each glyph's bitmap is cellWidth x height palette indices (0 to
// 15), row by row; an absent glyph (width FNT_ABSENT) may leave its bitmap empty, which is
// written as index 0. Palette colours are in the .SPR order (red in bits 0-4, bit 15 opaque).
struct FntFont {
    uint16_t cellWidth = 0;  // even: two pixels to a byte
    uint16_t height = 0;
    std::array<uint8_t, FNT_GLYPH_COUNT> codes{};
    std::array<uint8_t, FNT_GLYPH_COUNT> widths{};
    std::array<std::vector<uint8_t>, FNT_GLYPH_COUNT> bitmaps;
    std::array<uint16_t, 16> palette{};
};

// The file's bytes. Nothing when the cell width is odd or a present glyph's bitmap does not
// match the cell size or holds an index past 15.
std::optional<std::vector<uint8_t>> BuildFnt(const FntFont& font);

}  // namespace tools
