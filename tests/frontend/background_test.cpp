// The menus' background tile: the three pixel forms read and converted, damaged files refused
// as a missing one is, and the tile placed in a texture page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/engine/background.h"
#include "platform/memory_pool.h"
#include "platform/spr_image.h"
#include "platform/textures.h"
#include "tests/support/two_d.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

// A 64 x 64 image of 256 colours: pixel (x, y) takes index (x + 3y) mod 256, entry i of the
// palette has the colour i | (i << 7) with the flag on odd entries.
std::vector<uint8_t> PaletteFile(tools::SprForm form) {
    tools::SprImage image;
    image.form = form;
    image.width = 64;
    image.height = 64;
    const uint32_t colours = form == tools::SprForm::Colours16 ? 16 : 256;
    for (uint32_t i = 0; i < colours; ++i)
        image.palette.push_back(static_cast<uint16_t>(((i | i << 7) & 0x7FFF) | (i & 1) << 15));
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            image.pixels.push_back(static_cast<uint16_t>((x + 3 * y) % colours));
    return tools::BuildSpr(image).value();
}

// A direct-colour file as the background reader takes it: Flags 4, the block at 6 and the rows
// from 12, pixel (x, y) the colour given by `colour`.
std::vector<uint8_t> DirectFile(uint16_t (*colour)(int, int)) {
    std::vector<uint8_t> file(12 + 64 * 64 * 2, 0);
    PutLE16(file.data() + 2, 4);
    PutLE16(file.data() + 6, 63);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) PutLE16(file.data() + 12 + 2 * (64 * y + x), colour(x, y));
    return file;
}

uint16_t Texel(const std::vector<uint8_t>& pixels, int x, int y) {
    return BackgroundTexel(pixels.data() + 4 * (64 * y + x));
}

TEST(BackgroundTest, A256ColourPixelIsThePaletteEntryOfItsByte) {
    const std::vector<uint8_t> file = PaletteFile(tools::SprForm::Colours256);
    std::vector<uint8_t> pixels(BACKGROUND_PIXEL_BYTES);
    ASSERT_TRUE(ConvertSprImage(pixels.data(), file.data(), static_cast<uint32_t>(file.size())));
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 9}, {63, 63}, {17, 40}}) {
        const uint8_t index = file[528 + 64 * y + x];
        const uint16_t colour = GetLE16(file.data() + 8 + 2 * index);
        const uint8_t* p = pixels.data() + 4 * (64 * y + x);
        EXPECT_EQ(p[0], colour >> 10 & 31);
        EXPECT_EQ(p[1], colour >> 5 & 31);
        EXPECT_EQ(p[2], colour & 31);
        EXPECT_EQ(p[3], (colour & 0x8000) ? 0xFF : 0);
    }
}

TEST(BackgroundTest, SixteenColourPixelsTakeTheLowNibbleFirst) {
    std::vector<uint8_t> file = PaletteFile(tools::SprForm::Colours16);
    PutLE16(file.data() + 10 + 32, 63);  // the last pixel of a row
    std::vector<uint8_t> pixels(BACKGROUND_PIXEL_BYTES);
    ASSERT_TRUE(ConvertSprImage(pixels.data(), file.data(), static_cast<uint32_t>(file.size())));
    const uint8_t byte = file[48 + 32 * 2 + 3];  // row 2, pixels 6 and 7
    const uint16_t even = GetLE16(file.data() + 8 + 2 * (byte & 15));
    const uint16_t odd = GetLE16(file.data() + 8 + 2 * (byte >> 4));
    EXPECT_EQ(pixels[4 * (64 * 2 + 6) + 2], even & 31);
    EXPECT_EQ(pixels[4 * (64 * 2 + 7) + 2], odd & 31);
}

TEST(BackgroundTest, ADirectColourPixelHasItsOuterFieldsExchanged) {
    const std::vector<uint8_t> file =
        DirectFile([](int x, int y) { return static_cast<uint16_t>(x == 3 && y == 4 ? 0x8400 : 0x001F); });
    std::vector<uint8_t> pixels(BACKGROUND_PIXEL_BYTES);
    ASSERT_TRUE(ConvertSprImage(pixels.data(), file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(Texel(pixels, 3, 4), 0x8001);
    EXPECT_EQ(Texel(pixels, 0, 0), 0x7C00);
}

TEST(BackgroundTest, FilesWithoutDefinedColoursOrTooShortAreRefused) {
    const std::vector<uint8_t> good = PaletteFile(tools::SprForm::Colours256);
    std::vector<uint8_t> noForm = good;
    PutLE16(noForm.data() + 2, 0);
    std::vector<uint8_t> noPalette = good;
    PutLE16(noPalette.data() + 6, 0);
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    const std::vector<uint8_t> direct = DirectFile([](int, int) { return uint16_t{0x8000}; });
    const std::vector<uint8_t> directCut(direct.begin(), direct.end() - 2);
    std::vector<uint8_t> wideRows = PaletteFile(tools::SprForm::Colours16);
    PutLE16(wideRows.data() + 10 + 32, 200);  // rows of 101 bytes: past the end
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {{"none of the form bits", noForm},  {"a palette image without its palette", noPalette},
                 {"one byte short", cut},            {"direct, one pixel short", directCut},
                 {"rows wider than the file", wideRows}, {"empty", {}}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(BACKGROUND_PIXEL_BYTES, 0xAB);
        EXPECT_FALSE(ConvertSprImage(pixels.data(), c.file.data(),
                                     static_cast<uint32_t>(c.file.size())))
            << c.what;
        EXPECT_EQ(pixels[0], 0xAB) << c.what;
    }
}

class BackgroundLoadTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(1024);
        BackgroundTexture = TextureRect{0, 0, 0, 0, 0, TEXTURE_PAGE_COUNT};
    }
    void TearDown() override { StopTwoD(); }
    void WriteTile(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(dir.path() + "/FRONTEND");
        ASSERT_TRUE(tools::WriteBytes(dir.path() + "/FRONTEND/FBACK.SPR", bytes));
    }
};

TEST_F(BackgroundLoadTest, TheTileReachesATexturePage) {
    WriteTile(DirectFile([](int x, int y) { return static_cast<uint16_t>(0x8000 | (x + 64 * y) % 0x7FFF); }));
    LoadFrontEndPicture("fback");
    ASSERT_LT(BackgroundTexture.Page, TEXTURE_PAGE_COUNT);
    EXPECT_EQ(BackgroundTexture.W, 64);
    const TexturePage& page = *TexturePages->Pages[BackgroundTexture.Page];
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 20}, {63, 63}}) {
        const uint16_t source = static_cast<uint16_t>(0x8000 | (x + 64 * y) % 0x7FFF);
        const uint16_t expected = static_cast<uint16_t>((source & 0x83E0) | (source & 31) << 10 |
                                                        (source >> 10 & 31));
        EXPECT_EQ(page.Texels[BackgroundTexture.Y + y][BackgroundTexture.X + x], expected);
    }
    EXPECT_FALSE(Logged("file not found"));
}

TEST_F(BackgroundLoadTest, AMissingOrDamagedTileLeavesThePlainGradient) {
    testing::internal::CaptureStderr();
    LoadFrontEndPicture("fback");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Logged("file not found"));
    EXPECT_EQ(BackgroundTexture.Page, TEXTURE_PAGE_COUNT);

    messages.clear();
    std::vector<uint8_t> noPalette = PaletteFile(tools::SprForm::Colours256);
    PutLE16(noPalette.data() + 6, 0);
    WriteTile(noPalette);
    testing::internal::CaptureStderr();
    LoadFrontEndPicture("fback");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Logged("file not found"));
    EXPECT_EQ(BackgroundTexture.Page, TEXTURE_PAGE_COUNT);
    // The damaged tile, unlike the missing one, is said once on standard error as well.
    const std::string message = "frontend\\fback.spr cannot be used: it is not a 64 x 64 "
                                "picture in its " +
                                std::to_string(noPalette.size()) + " bytes";
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(said, "kestrel: " + message + "\n");
}

TEST_F(BackgroundLoadTest, ATilePaddedPastThePoolIsRefusedWithoutEndingTheGame) {
    // A good tile with a gigabyte of zeros behind it (sparse): the menus must not try to read it.
    WriteTile(DirectFile([](int x, int y) { return static_cast<uint16_t>(x ^ y); }));
    std::filesystem::resize_file(dir.path() + "/FRONTEND/FBACK.SPR", uint64_t{1} << 30);
    uint8_t* const top = Pool.PoolTop;
    testing::internal::CaptureStderr();
    LoadFrontEndPicture("fback");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(BackgroundTexture.Page, TEXTURE_PAGE_COUNT);
    EXPECT_EQ(Pool.PoolTop, top);
    EXPECT_NE(said.find("kestrel: frontend\\fback.spr cannot be used: it holds 1073741824 bytes"),
              std::string::npos)
        << said;
}

}  // namespace
