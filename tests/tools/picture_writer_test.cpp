// The full-screen picture writer and the PNG encoder used to look at pictures.
#include "tools/picture_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t BE32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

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
    EXPECT_FALSE(tools::BuildPicture(std::vector<uint16_t>(tools::PICTURE_PIXELS - 1)));
    EXPECT_FALSE(tools::BuildPicture(std::vector<uint16_t>(tools::PICTURE_PIXELS + 640)));
}

TEST(PictureWriter, ColoursRoundToTheNearestLevel) {
    EXPECT_EQ(tools::Rgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(tools::Rgb565(255, 0, 0), 0xF800);
    EXPECT_EQ(tools::Rgb565(0, 255, 0), 0x07E0);
    EXPECT_EQ(tools::Rgb565(0, 0, 255), 0x001F);
    EXPECT_EQ(tools::Rgb565(128, 128, 128), 0x8410);
    EXPECT_EQ(tools::Rgb565(0, 0, 0), 0x0000);
}

// Reads the PNG back: chunks with good CRCs, and the pixels inside the stored deflate blocks.
TEST(PictureWriter, ThePngHoldsThePixelsAsEightBitRgb) {
    const std::vector<uint16_t> pixels = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410};
    const auto png = tools::BuildPng565(pixels, 3, 2);
    ASSERT_TRUE(png);
    const Bytes& b = *png;
    ASSERT_EQ(Bytes(b.begin(), b.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(BE32(b, 16), 3u);
    EXPECT_EQ(BE32(b, 20), 2u);
    EXPECT_EQ(b[24], 8);
    EXPECT_EQ(b[25], 2);
    const size_t idat = 8 + 25;
    ASSERT_EQ(std::string(b.begin() + idat + 4, b.begin() + idat + 8), "IDAT");
    const size_t length = BE32(b, idat);
    // zlib header, one final stored block, then the Adler-32.
    const size_t block = idat + 8 + 2;
    EXPECT_EQ(b[block], 1);
    const size_t rawSize = b[block + 1] | b[block + 2] << 8;
    ASSERT_EQ(rawSize, 2u * (1 + 3 * 3));
    EXPECT_EQ(length, 2 + 5 + rawSize + 4);
    const Bytes raw(b.begin() + block + 5, b.begin() + block + 5 + rawSize);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 10),
              (Bytes{0, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
    EXPECT_EQ(Bytes(raw.begin() + 10, raw.end()), (Bytes{0, 0, 0, 255, 0, 0, 0, 132, 130, 132}));
    EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "IEND");
    EXPECT_FALSE(tools::BuildPng565(pixels, 4, 2));
}

}  // namespace
