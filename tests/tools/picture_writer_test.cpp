// The full-screen picture writer and the PNG files used to look at pictures.
#include "tools/picture_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the raw 16-bit picture, the rounding of 8-bit colours to 5:6:5, and the PNG made from
// such pixels. Hand-worked bytes stand on the expected side. Both builders return nothing when the
// pixel count does not match the size.
TEST(PictureWriter, APictureIsExactly614400BytesOfLittleEndianPixels) {
    std::vector<uint16_t> pixels(tools::PICTURE_PIXELS, 0);
    pixels[0] = 0xF800;
    pixels[1] = 0x001F;
    pixels.back() = 0x1234;
    const auto bytes = tools::BuildPicture(pixels);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 614400u);
    EXPECT_EQ((Bytes{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]}),
              (Bytes{0x00, 0xF8, 0x1F, 0x00}));
    EXPECT_EQ((*bytes)[614398], 0x34);
    EXPECT_EQ((*bytes)[614399], 0x12);
    // The count has to match exactly: one pixel short is refused, and so is 640 too many.
    EXPECT_FALSE(tools::BuildPicture(std::vector<uint16_t>(tools::PICTURE_PIXELS - 1)));
    EXPECT_FALSE(tools::BuildPicture(std::vector<uint16_t>(tools::PICTURE_PIXELS + 640)));
}

TEST(PictureWriter, ColoursRoundToTheNearestLevel) {
    EXPECT_EQ(tools::Rgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(tools::Rgb565(255, 0, 0), 0xF800);
    EXPECT_EQ(tools::Rgb565(0, 255, 0), 0x07E0);
    EXPECT_EQ(tools::Rgb565(0, 0, 255), 0x001F);
    // 128 * 31 / 255 is 15.6 and rounds to 16, and 128 * 63 / 255 is 31.6 and rounds to 32, which
    // packs to 0x8410. Cutting off the fraction would give 15 and 31.
    EXPECT_EQ(tools::Rgb565(128, 128, 128), 0x8410);
    EXPECT_EQ(tools::Rgb565(0, 0, 0), 0x0000);
}

// Read back with libpng: 8-bit RGB, each 5:6:5 channel spread over 8 bits.
TEST(PictureWriter, ThePngHoldsThePixelsAsEightBitRgb) {
    const std::vector<uint16_t> pixels = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410};
    const auto png = tools::BuildPng565(pixels, 3, 2);
    ASSERT_TRUE(png);
    uint32_t width = 0, height = 0;
    Bytes rgb;
    ASSERT_TRUE(testing_support::DecodePngRgb(*png, width, height, rgb));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    // The last pixel, 0x8410, has the levels 16, 32, 16. Repeating the top bits below them gives
    // 132, 130, 132.
    EXPECT_EQ(rgb, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 132, 130, 132}));
    // 4 by 2 needs 8 pixels and only 6 are given.
    EXPECT_FALSE(tools::BuildPng565(pixels, 4, 2));
}

}  // namespace
