// Writer of .SPR images: 16 and 256 colours with a palette, or direct 15-bit colour.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

enum class SprForm { Colours16, Colours256, Direct };

// An image as the file holds it. Colours (palette entries and direct pixels) are in the file's
// order: red in bits 0-4, green in bits 5-9, blue in bits 10-14, bit 15 opaque.
struct SprImage {
    SprForm form = SprForm::Colours256;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint16_t> palette;  // 16 or 256 entries for the palette forms, empty for direct
    std::vector<uint16_t> pixels;   // width x height, row by row: palette indices or colours
};

// A colour in the file's order from 5-bit components.
constexpr uint16_t SprColour(uint32_t red, uint32_t green, uint32_t blue, bool opaque = true) {
    return static_cast<uint16_t>((opaque ? 0x8000u : 0u) | (blue & 31u) << 10 | (green & 31u) << 5 |
                                 (red & 31u));
}

// The file's bytes. Nothing when the palette or the pixel count does not fit the form and size,
// or a palette index is out of range.
std::optional<std::vector<uint8_t>> BuildSpr(const SprImage& image);

// The same image as the sprite loaders read it: they take every other row of a palette image and
// the top half of a direct one, so the file holds each row twice (palette forms), or the rows
// followed by as many blank ones (direct). The height must be at most 32767.
std::optional<std::vector<uint8_t>> BuildSpriteSpr(const SprImage& image);

}  // namespace tools
