// Writer of full-screen pictures, and PNG files of 5:6:5 pixels to look at them.
#include "tools/picture_writer.h"

#include <cstdio>

#include "host/png.h"

namespace tools {

// Turns 5:6:5 pixels into file bytes, either as a raw little-endian picture of one fixed size or
// as a PNG of any matching size. WritePng565 saves what BuildPng565 returns and creates no file
// when that returns nothing.
std::optional<std::vector<uint8_t>> BuildPicture(const std::vector<uint16_t>& pixels) {
    if (pixels.size() != PICTURE_PIXELS) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(PICTURE_BYTES);
    for (uint16_t pixel : pixels) {
        out.push_back(static_cast<uint8_t>(pixel));
        out.push_back(static_cast<uint8_t>(pixel >> 8));
    }
    return out;
}

std::optional<std::vector<uint8_t>> BuildPng565(const std::vector<uint16_t>& pixels, uint32_t width,
                                                uint32_t height) {
    if (width == 0 || height == 0 || pixels.size() != size_t{width} * height) return std::nullopt;
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        // The top bits of each component are repeated in its low bits, so the full range is
        // reached: red 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
        const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        rgb.push_back(static_cast<uint8_t>(r << 3 | r >> 2));
        rgb.push_back(static_cast<uint8_t>(g << 2 | g >> 4));
        rgb.push_back(static_cast<uint8_t>(b << 3 | b >> 2));
    }
    return host::EncodePng(rgb, width, height);
}

bool WritePng565(const std::string& path, const std::vector<uint16_t>& pixels, uint32_t width,
                 uint32_t height) {
    const std::optional<std::vector<uint8_t>> png = BuildPng565(pixels, width, height);
    if (!png) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png->data(), png->size(), 1, file) == 1;
    // fclose comes first so that the file is closed even after a failed write; its own failure
    // counts too, as buffered bytes may only reach the disk then.
    return std::fclose(file) == 0 && written;
}

}  // namespace tools
