// Writer of full-screen pictures: 640 x 480 pixels of 5:6:5, headerless, 614,400 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

constexpr uint32_t PICTURE_WIDTH = 640;
constexpr uint32_t PICTURE_HEIGHT = 480;
constexpr uint32_t PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr uint32_t PICTURE_BYTES = PICTURE_PIXELS * 2;

// A 5:6:5 pixel (red in bits 11-15, green 5-10, blue 0-4) from 8-bit components, rounded.
constexpr uint16_t Rgb565(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint16_t>(((red * 31 + 127) / 255) << 11 | ((green * 63 + 127) / 255) << 5 |
                                 (blue * 31 + 127) / 255);
}

// The picture entry's bytes: the pixels row by row from the top, little-endian. Nothing unless
// exactly 640 x 480 pixels are given.
std::optional<std::vector<uint8_t>> BuildPicture(const std::vector<uint16_t>& pixels);

// A PNG (8-bit RGB, uncompressed) of 5:6:5 pixels, for looking at pictures and frames. Nothing
// when the pixel count does not match the size.
std::optional<std::vector<uint8_t>> BuildPng565(const std::vector<uint16_t>& pixels, uint32_t width,
                                                uint32_t height);

// Writes BuildPng565 to a file; false on failure.
bool WritePng565(const std::string& path, const std::vector<uint16_t>& pixels, uint32_t width,
                 uint32_t height);

}  // namespace tools
