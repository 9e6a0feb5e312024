// The .SPR writer: the byte layout of each form, sprites stored at double height, and images
// that do not fit their form refused.
#include "tools/spr_writer.h"

#include <gtest/gtest.h>

#include "platform/spr_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tools::SprColour;
using tools::SprForm;
using tools::SprImage;

// Spells out the expected bytes of .SPR images from small helpers and compares them with what the
// writer builds. Image makes a valid image with a filled palette where the form has one, and
// Header16, PaletteBytes and Join put the expected file together. One test hands the result to the
// game's own reader, and others cover the taller sprite form and images that must be refused.
Bytes Header16(uint16_t flags) {
    return {0, 0, static_cast<uint8_t>(flags), 0, 0, 0, 1, 0};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes PaletteBytes(const std::vector<uint16_t>& palette) {
    Bytes out;
    for (uint16_t e : palette) {
        out.push_back(static_cast<uint8_t>(e));
        out.push_back(static_cast<uint8_t>(e >> 8));
    }
    return out;
}

// The pixels are taken as given and not checked against the size, which lets the refusal test
// build images that do not fit.
SprImage Image(SprForm form, uint16_t width, uint16_t height, std::vector<uint16_t> pixels) {
    SprImage image;
    image.form = form;
    image.width = width;
    image.height = height;
    if (form != SprForm::Direct) {
        image.palette.resize(form == SprForm::Colours16 ? 16 : 256);
        for (size_t i = 0; i < image.palette.size(); ++i) {
            // The multiplication binds before the OR, so entry 5 is 0x800F. Each entry gets its
            // own value, so a palette written out of order would show.
            image.palette[i] = static_cast<uint16_t>(0x8000 | i * 3);
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

TEST(SprWriter, SixteenColourRowsPackTwoPixelsAByteAndStartEven) {
    // The left pixel goes into the low half of the byte: 1 and 2 give 0x21. The odd third pixel
    // leaves the high half 0, and the next row begins with a new byte, 0x54.
    const SprImage image = Image(SprForm::Colours16, 3, 2, {1, 2, 3, 4, 5, 6});
    const auto bytes = tools::BuildSpr(image);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Join({Header16(1),
                            PaletteBytes(image.palette),
                            {0, 0, 3, 0, 2, 0, 0, 0},
                            {0x21, 0x03, 0x54, 0x06}}));
}

TEST(SprWriter, TwoHundredFiftySixColourRowsAreOneBytePerPixelPaddedToEven) {
    // A row of 3 pixels takes 4 bytes, the last one 0.
    const SprImage image = Image(SprForm::Colours256, 3, 2, {10, 200, 255, 0, 1, 2});
    const auto bytes = tools::BuildSpr(image);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Join({Header16(2),
                            PaletteBytes(image.palette),
                            {0, 0, 3, 0, 2, 0, 0, 0},
                            {10, 200, 255, 0, 0, 1, 2, 0}}));
}

TEST(SprWriter, DirectPixelsStartAtOffsetFourteen) {
    // Red sits in the low five bits and blue starts at bit 10. The top bit is set unless false is
    // passed, so the two colours are 0x801F and 0x7C00.
    const uint16_t a = SprColour(31, 0, 0), b = SprColour(0, 0, 31, false);
    const auto bytes = tools::BuildSpr(Image(SprForm::Direct, 2, 1, {a, b}));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes{0, 0, 4, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0x1F, 0x80, 0x00, 0x7C}));
}

// What the writer produces is what the game's reader takes: sizes, palette and pixel places.
TEST(SprWriter, TheGamesReaderAcceptsEveryForm) {
    for (SprForm form : {SprForm::Colours16, SprForm::Colours256, SprForm::Direct}) {
        const SprImage image = Image(form, 7, 5, std::vector<uint16_t>(35, 3));
        auto bytes = *tools::BuildSpr(image);
        SprInfo info{};
        ASSERT_TRUE(ReadSprInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info));
        EXPECT_EQ(info.Width, 7u);
        EXPECT_EQ(info.Height, 5u);
        if (form == SprForm::Direct) {
            EXPECT_EQ(info.Colours, SPR_DIRECT);
            EXPECT_EQ(info.Palette, nullptr);
            // For a direct image the reader's Pixels is offset 12, two bytes ahead of the first
            // pixel at 14.
            EXPECT_EQ(info.Pixels + 2, bytes.data() + 14);
        } else {
            const uint32_t n = form == SprForm::Colours16 ? 16 : 256;
            EXPECT_EQ(info.Colours, int32_t(n));
            EXPECT_EQ(info.Palette, bytes.data() + 8);
            EXPECT_EQ(info.Pixels, bytes.data() + 16 + 2 * n);
            // Seven pixels take 4 bytes with 16 colours and 8 with 256. The whole files are 16 +
            // 32 + 20 = 68 and 16 + 512 + 40 = 568 bytes.
            EXPECT_EQ(bytes.size(), 16 + 2 * n + 5 * (n == 16 ? 4 : 8));
        }
    }
}

// Both kinds come out at twice the height. Paletted rows are doubled in place, while direct rows
// stay single with as many rows of zeros below them.
TEST(SprWriter, SpritesHoldEachRowTwiceOrTheirRowsOnTop) {
    const SprImage paletted = Image(SprForm::Colours256, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(*tools::BuildSpriteSpr(paletted),
              *tools::BuildSpr(Image(SprForm::Colours256, 2, 4, {1, 2, 1, 2, 3, 4, 3, 4})));
    const SprImage direct = Image(SprForm::Direct, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(*tools::BuildSpriteSpr(direct),
              *tools::BuildSpr(Image(SprForm::Direct, 2, 4, {1, 2, 3, 4, 0, 0, 0, 0})));
}

TEST(SprWriter, ImagesThatDoNotFitTheirFormAreRefused) {
    SprImage shortPalette = Image(SprForm::Colours256, 1, 1, {0});
    shortPalette.palette.resize(16);
    SprImage directWithPalette = Image(SprForm::Direct, 1, 1, {0});
    directWithPalette.palette = {1};
    const SprImage cases[] = {
        Image(SprForm::Colours16, 2, 2, {1, 2, 3}),  // too few pixels
        Image(SprForm::Colours16, 1, 1, {16}),       // no such palette entry
        shortPalette,
        directWithPalette,
    };
    for (const SprImage& image : cases) EXPECT_FALSE(tools::BuildSpr(image));
    // Doubling 40000 gives 80000, more than the 65535 a 16-bit height can hold. The width of 0
    // lets the pixel list be empty.
    EXPECT_FALSE(tools::BuildSpriteSpr(Image(SprForm::Direct, 0, 40000, {})));
}

}  // namespace
