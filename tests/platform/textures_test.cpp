// Texture pages and .SPR images: every form loaded texel for texel in both colour-key modes, the
// palette washes and swaps, the sprite and texture tables, and damaged images refused.
#include "platform/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "platform/graphics.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "platform/texture_space.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tools::SprColour;
using tools::SprForm;
using tools::SprImage;

// Pool size in KB as StartPool takes it: room for the small sets written here, and far less than
// the gigabyte file that must be refused.
constexpr uint32_t POOL_KB = 1024;

// Exchanges bits 0 to 4 with bits 10 to 14; the mask 0x83E0 keeps green and the top bit. 0x001F
// becomes 0x7C00, and a second call gives the first value back.
uint16_t Swapped(uint16_t c) {
    return static_cast<uint16_t>((c & 0x83E0) | (c & 31) << 10 | (c >> 10 & 31));
}

// The texel a file colour becomes: keyed when transparent in colour-key mode, else red and blue
// exchanged. Direct pixels are never keyed.
uint16_t PageTexel(uint16_t colour, bool keyed) {
    // The top bit marks an opaque file colour. 0x001F lacks it, so it becomes COLOUR_KEY when
    // keyed and 0x7C00 when not.
    return keyed && (colour & 0x8000) == 0 ? COLOUR_KEY : Swapped(colour);
}

// The pattern InitTPages fills each page with: one value per 8 x 8 block, the block's row in the
// high byte and its column in the low one. Texel 20, 9 holds 1 * 256 + 2 = 258. A texel that still
// matches is taken as not written.
uint16_t TestPattern(int32_t x, int32_t y) {
    return static_cast<uint16_t>((y / 8) * 256 + x / 8);
}

uint16_t Texel(int32_t page, int32_t x, int32_t y) {
    // Texels are stored row by row, so y is the first index.
    return TexturePages->Pages[page]->Texels[y][x];
}

// A palette of distinct opaque colours with entry 0 and entry 5 transparent.
std::vector<uint16_t> Palette(size_t entries) {
    std::vector<uint16_t> palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        palette[i] = SprColour(static_cast<uint32_t>(i * 7 + 1), static_cast<uint32_t>(i * 3 + 2),
                               static_cast<uint32_t>(i * 5 + 3), i != 0 && i != 5);
    }
    return palette;
}

// A small image of each form: 5 x 3, so that 16-colour rows end in a pad nibble.
SprImage SmallImage(SprForm form) {
    SprImage image;
    image.form = form;
    image.width = 5;
    image.height = 3;
    if (form == SprForm::Direct) {
        for (uint32_t i = 0; i < 15; ++i) {
            // Pixels 0, 4, 8 and 12 are transparent, so that a loader which wrongly keyed direct
            // pixels would be caught.
            image.pixels.push_back(SprColour(i + 1, 31 - i, i * 2, i % 4 != 0));
        }
        return image;
    }
    const bool small = form == SprForm::Colours16;
    image.palette = Palette(small ? 16 : 256);
    for (uint16_t i = 0; i < 15; ++i) {
        // The factors 3 and 37 scatter the palette entries, so a pixel taken from the wrong row or
        // column shows up. Pixel 0 uses the transparent entry 0, and in the 16-colour form pixel 7
        // uses the transparent entry 5 (21 % 16).
        image.pixels.push_back(static_cast<uint16_t>(small ? (i * 3) % 16 : (i * 37) % 256));
    }
    return image;
}

// The texel each pixel of an image should become.
std::vector<uint16_t> ExpectedTexels(const SprImage& image, bool keyed) {
    std::vector<uint16_t> out;
    for (uint16_t p : image.pixels) {
        out.push_back(image.form == SprForm::Direct ? Swapped(p)
                                                    : PageTexel(image.palette[p], keyed));
    }
    return out;
}

// Loads generated images into 4 MB of work memory that the fixture owns and reads the texels back.
// A test starts with a running pool, pages that hold the test pattern, empty tables and loading
// open. It writes an image with WriteSet or WriteSpriteFile, calls a loader, and compares the page
// with ExpectedTexels; texels around the image are held against TestPattern.
class TexturesTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(POOL_KB);
        work.assign(TEXTURE_MEMORY_SIZE, 0xEE);
        // Must come before InitTPages, which lays the pages out in this memory and leaves
        // TexturePages null when there is none.
        SetTextureMemory(work.data());
        // These settings are globals that outlive a test. A PaletteSum left by an earlier one, for
        // example, could make a new palette count as already swapped.
        ColourKeyMode = 1;
        PaletteSum = 0;
        WetShading = 0;
        ShadowPalette = 0;
        TextureHalving = 0;
        InitTPages();
        InitTextureTable();
        TextureLoadOpen = 1;
        SetTextureDir("SPRITES");
        // Messages from the set-up are dropped, so a test that searches the list finds only what
        // its own calls said.
        messages.clear();
    }
    void TearDown() override {
        // The null memory and the InitTPages after it leave TexturePages null, so it does not
        // point into work once that vector is destroyed.
        SetTextureMemory(nullptr);
        InitTPages();
        TextureTable = nullptr;
        ColourKeyMode = 1;
        StopPool();
    }

    static Bytes Spr(const SprImage& image) {
        auto bytes = tools::BuildSpr(image);
        EXPECT_TRUE(bytes.has_value());
        // A failed build has been reported by the line above; the empty file lets the test go on
        // without reading a value that is not there.
        return bytes.value_or(Bytes{});
    }
    // Builds an image for the sprite loaders. They take every other row of a palette image, so it
    // needs BuildSpriteSpr to come out at its own height: a 5 x 3 image loads as 5 x 3.
    static Bytes Sprite(const SprImage& image) {
        auto bytes = tools::BuildSpriteSpr(image);
        EXPECT_TRUE(bytes.has_value());
        return bytes.value_or(Bytes{});
    }
    void WriteSet(const std::string& set, const std::vector<tools::ResourceEntry>& entries) {
        CurrentSet[0] = '\0';  // the set is read again
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), set, entries, &error)) << error;
    }
    void WriteSpriteFile(const std::string& name, const Bytes& bytes) {
        tools::WriteResourceSet(dir.File("SPRITES"), "UNUSED", {});
        ASSERT_TRUE(tools::WriteBytes(dir.File("SPRITES/" + name + ".spr"), bytes));
    }
    // The texels of a rectangle of a page, row by row.
    static std::vector<uint16_t> Texels(int32_t page, int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<uint16_t> out;
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t c = 0; c < w; ++c) out.push_back(Texel(page, x + c, y + r));
        }
        return out;
    }
    // True when no texel of any page differs from the test pattern.
    static bool PagesUntouched() {
        for (int32_t p = 0; p < TEXTURE_PAGE_COUNT; ++p) {
            for (int32_t y = 0; y < 256; ++y) {
                for (int32_t x = 0; x < 256; ++x) {
                    if (Texel(p, x, y) != TestPattern(x, y)) return false;
                }
            }
        }
        return true;
    }

    Bytes work;
};

TEST_F(TexturesTest, InitTPagesLaysOutTheTestPatternAndForgetsTheSprites) {
    // InitTPages resets the count but not the frames. A loader therefore has to clear the frame it
    // takes, as ASpriteWithoutRoomGetsAClearedFrame checks.
    SpriteCount = 12;
    SpriteTable[3].Colour = 0x1234;
    InitTPages();
    ASSERT_NE(TexturePages, nullptr);
    EXPECT_EQ(SpriteCount, 0);
    EXPECT_EQ(SpriteTable[3].Colour, 0x1234u) << "the frames keep their contents";
    EXPECT_TRUE(PagesUntouched());
    EXPECT_EQ(Texel(2, 255, 255), 31 * 256 + 31);
    for (int32_t i = 0; i < TEXTURE_PAGE_COUNT; ++i) EXPECT_EQ(PageHandle[i], uint32_t(i));
    // Everything lies inside the 4 MB, and the map starts empty.
    const auto inside = [this](const void* p, size_t bytes) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // Tests the end of the block as well as its start, so a table that begins inside and runs
        // over the end fails too.
        return b >= work.data() && b + bytes <= work.data() + work.size();
    };
    EXPECT_TRUE(inside(TexturePages, sizeof(TexturePageTable)));
    EXPECT_TRUE(inside(SpriteNames, SPRITE_NAME_COUNT * SPRITE_NAME_LENGTH));
    EXPECT_TRUE(inside(TexturePages->Space, TEXTURE_SPACE_BYTES));
    for (TexturePage* page : TexturePages->Pages) EXPECT_TRUE(inside(page, sizeof(TexturePage)));
    EXPECT_EQ(TextureSpace, TexturePages->Space);
    // The work memory was filled with 0xEE, which would mark cell 0 as used; the answer 0 shows
    // that the map was really cleared.
    EXPECT_EQ(AllocTextureSpace(8, 8), 0);
}

// The work memory is the 4 MB of the main buffer after the pool, and the game record follows it:
// laying the pages out clears and fills those 4 MB and nothing after them.
TEST_F(TexturesTest, InitTPagesStaysInsideItsFourMegabytes) {
    constexpr size_t FOUR_MB = 4 * 1024 * 1024;
    // The extra megabyte of 0x5A behind the 4 MB makes a write past the end visible without
    // leaving the vector.
    Bytes block(FOUR_MB + 1024 * 1024, 0x5A);
    SetTextureMemory(block.data());
    InitTPages();
    ASSERT_NE(TexturePages, nullptr);
    const auto after = std::find_if(block.begin() + FOUR_MB, block.end(),
                                    [](uint8_t b) { return b != 0x5A; });
    // When nothing changed, find_if returns the end and the difference is the size of the block, 5
    // MB. Otherwise it is the offset of the first changed byte, which the failure then prints.
    EXPECT_EQ(after - block.begin(), static_cast<std::ptrdiff_t>(block.size()))
        << "the first byte changed after the 4 MB";
    // Moves the pages back to work before block goes out of scope.
    SetTextureMemory(work.data());
    InitTPages();
}

// Every form through every loader, in both colour-key modes: each pixel lands on its texel.
TEST_F(TexturesTest, EachFormLoadsTexelForTexelInBothKeyModes) {
    enum class Loader { Texture, SpriteFile, SpriteResource };
    // Three forms, two key modes and three loaders make 18 rounds, each on freshly laid out pages
    // with the same image name and the same expected place.
    for (SprForm form : {SprForm::Colours16, SprForm::Colours256, SprForm::Direct}) {
        for (uint32_t keyMode : {0u, 1u}) {
            for (Loader loader : {Loader::Texture, Loader::SpriteFile, Loader::SpriteResource}) {
                SCOPED_TRACE(testing::Message()
                             << "form " << static_cast<int>(form) << " key " << keyMode
                             << " loader " << static_cast<int>(loader));
                const SprImage image = SmallImage(form);
                ColourKeyMode = keyMode;
                // Cleared so that the palette of the round before cannot make the one being loaded
                // pass for already swapped.
                PaletteSum = 0;
                InitTPages();
                // With the count at 0 the table holds no names, so IMG is loaded again instead of
                // being found from an earlier round.
                TextureCount = 0;
                AllocTextureSpace(16, 2);  // so the image is not placed at the origin
                int32_t x = 0, y = 0, page = 0, w = 0, h = 0;
                if (loader == Loader::Texture) {
                    WriteSet("TEXTURES", {{"IMG.SPR", Spr(image)}});
                    const TextureRect* rect = GetTexture("IMG");
                    x = rect->X, y = rect->Y, page = rect->Page, w = rect->W, h = rect->H;
                } else {
                    if (loader == Loader::SpriteFile) {
                        WriteSpriteFile("IMG", Sprite(image));
                    } else {
                        WriteSet("SPRITES", {{"IMG.SPR", Sprite(image)}});
                    }
                    // The loader needs pool memory for the file only while it converts the image,
                    // so the top must be back here afterwards.
                    uint8_t* top = Pool.PoolTop;
                    const int32_t index = loader == Loader::SpriteFile ? LoadSpriteFile("IMG")
                                                                       : LoadSpriteResource("IMG");
                    EXPECT_EQ(index, 0);
                    EXPECT_EQ(SpriteCount, 1);
                    EXPECT_EQ(Pool.PoolTop, top) << "the file is given back";
                    const SpriteFrame& frame = SpriteTable[index];
                    EXPECT_EQ(frame.Colour, SPRITE_COLOUR);
                    x = frame.X, y = frame.Y, page = frame.Page, w = frame.W, h = frame.H;
                }
                // The 16 x 2 request took cells 0 and 1, and columns are tried before rows, so the
                // image stands at 16, 0.
                EXPECT_EQ(x, 16);
                EXPECT_EQ(y, 0);
                EXPECT_EQ(page, 0);
                EXPECT_EQ(w, 5);
                EXPECT_EQ(h, 3);
                EXPECT_EQ(Texels(page, x, y, 5, 3), ExpectedTexels(image, keyMode == 1));
                // A palette sprite has twice the rows in its file. A loader that copied them all
                // would write here.
                EXPECT_EQ(Texel(page, x, y + 3), TestPattern(x, y + 3)) << "one row below";
            }
        }
    }
}

// With the pages before it full, an image goes onto the next page, up to the last one.
TEST_F(TexturesTest, AnImageLandsOnThePageItIsPlacedOn) {
    const SprImage image = SmallImage(SprForm::Colours256);
    WriteSet("TEXTURES", {{"IMG.SPR", Spr(image)}});
    // The number of full pages is also the number of the page the image must land on: with pages 0
    // to 13 full it goes to page 14, the last one that is loaded.
    for (int32_t full : {1, 2, 14}) {
        SCOPED_TRACE(testing::Message() << full << " pages full");
        InitTPages();
        InitTextureTable();
        PaletteSum = 0;
        for (int32_t page = 0; page < full; ++page) AllocTextureSpace(256, 256);
        AllocTextureSpace(16, 2);
        const TextureRect* rect = GetTexture("IMG");
        EXPECT_EQ(rect->Page, full);
        EXPECT_EQ(rect->X, 16);
        EXPECT_EQ(rect->Y, 0);
        EXPECT_EQ(Texels(full, 16, 0, 5, 3), ExpectedTexels(image, true));
        for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
            if (page == full) continue;
            // One texel at the image's place on each other page is enough to catch a copy written
            // to the wrong page.
            EXPECT_EQ(Texel(page, 16, 0), TestPattern(16, 0)) << "page " << page;
        }
    }
}

// A 16-colour file packs two pixels into a byte, the left one in the low nibble, and the loader
// writes whole pairs. A width of 7 therefore writes 8 texels, one more than the rectangle says.
// The extra one still lies in the image's own cell of 8, so no neighbour is touched.
TEST_F(TexturesTest, SixteenColourRowsOfOddWidthWriteTheWholeLastPair) {
    SprImage image = SmallImage(SprForm::Colours16);
    image.width = 7;
    image.height = 2;
    image.pixels = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The pixels start at offset 48, after 32 bytes of palette and 16 bytes of other fields, so
    // offset 51 is the last byte of row 0.
    Bytes bytes = Spr(image);
    // Each row is 4 bytes: the pad nibble of the last byte is pixel 7; make it colour 12.
    bytes[16 + 32 + 3] = static_cast<uint8_t>(bytes[16 + 32 + 3] | 12 << 4);
    WriteSet("TEXTURES", {{"ODD.SPR", bytes}});
    const TextureRect* rect = GetTexture("ODD");
    ASSERT_EQ(rect->W, 7);
    EXPECT_EQ(Texel(0, 6, 0), PageTexel(image.palette[8], true));
    EXPECT_EQ(Texel(0, 7, 0), PageTexel(image.palette[12], true)) << "texel x + 7 is written";
    EXPECT_EQ(Texel(0, 0, 1), PageTexel(image.palette[9], true)) << "row 1 starts 4 bytes on";
    EXPECT_EQ(Texel(0, 8, 0), TestPattern(8, 0));
}

// Sprites are stored at double height: every other row of a palette image is taken; a direct
// image gives its top rows.
TEST_F(TexturesTest, SpriteFilesTakeEveryOtherRow) {
    for (SprForm form : {SprForm::Colours16, SprForm::Colours256, SprForm::Direct}) {
        SCOPED_TRACE(static_cast<int>(form));
        SprImage image;
        image.form = form;
        image.width = 2;
        // Forty stored rows must give 20. A palette form reaches stored row 38 by skipping, while
        // a direct image stops at row 19.
        image.height = 40;
        if (form != SprForm::Direct) image.palette = Palette(form == SprForm::Colours16 ? 16 : 256);
        for (uint16_t row = 0; row < 40; ++row) {
            for (int c = 0; c < 2; ++c) {
                image.pixels.push_back(form == SprForm::Direct
                                           ? SprColour(row % 32, row / 32, 3)
                                           : static_cast<uint16_t>((row + c) % 16));
            }
        }
        PaletteSum = 0;
        InitTPages();
        WriteSpriteFile("TALL", Spr(image));
        const int32_t index = LoadSpriteFile("TALL");
        ASSERT_EQ(SpriteTable[index].H, 20);
        for (int32_t r = 0; r < 20; ++r) {
            // With two pixels a row, r * 2 is the first pixel of stored row r and r * 4 that of
            // stored row 2r. For r = 3 the palette forms read pixel 12, the start of row 6.
            const uint16_t source = form == SprForm::Direct
                                        ? image.pixels[size_t(r) * 2]
                                        : image.palette[image.pixels[size_t(r) * 4]];
            EXPECT_EQ(Texel(0, 0, r),
                      form == SprForm::Direct ? Swapped(source) : PageTexel(source, true))
                << "row " << r;
        }
        EXPECT_EQ(Texel(0, 0, 20), TestPattern(0, 20));
    }
}

// Odd sizes round up, so the last row and column are kept: 41 rows give 21, the last from row 40,
// and 5 columns give 3, from columns 0, 2 and 4.
TEST_F(TexturesTest, TextureHalvingHalvesRowsAndColumnsRoundingUp) {
    SprImage image;
    image.form = SprForm::Colours256;
    image.width = 5;
    image.height = 41;
    image.palette = Palette(256);
    for (uint16_t r = 0; r < 41; ++r) {
        for (uint16_t c = 0; c < 5; ++c)
            image.pixels.push_back(static_cast<uint16_t>(r * 5 + c + 1));
    }
    WriteSet("TEXTURES", {{"HALF.SPR", Spr(image)}, {"THIN.SPR", Spr(image)}});
    TextureHalving = HALVE_HEIGHT;
    const TextureRect* half = GetTexture("HALF");
    EXPECT_EQ(half->W, 5);
    EXPECT_EQ(half->H, 21);
    for (int32_t r = 0; r < 21; ++r) {
        // Each pixel's value is its position in the image plus 1. Column 4 of stored row 2r is
        // pixel 10r + 4 and holds 10r + 5, which is 205 for the last row, r = 20.
        EXPECT_EQ(Texel(0, half->X + 4, r), PageTexel(image.palette[size_t(r) * 10 + 5], true));
    }
    EXPECT_EQ(Texel(0, half->X, 21), TestPattern(half->X, 21));

    TextureHalving = HALVE_WIDTH;
    const TextureRect* thin = GetTexture("THIN");
    EXPECT_EQ(thin->W, 3);
    EXPECT_EQ(thin->H, 41);
    // Only the width is halved here, so texel row 1 is stored row 1. Its columns 0, 2 and 4 hold
    // the values 6, 8 and 10.
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Texel(thin->Page, thin->X + c, thin->Y + 1),
                  PageTexel(image.palette[5 + size_t(c) * 2 + 1], true));
    }
}

// At half width a 16-colour pair comes from two bytes, the low nibble of each: every other pixel.
TEST_F(TexturesTest, SixteenColourImagesHalveTheirWidthByEveryOtherPixel) {
    SprImage image;
    image.form = SprForm::Colours16;
    image.width = 8;
    image.height = 6;
    image.palette = Palette(16);
    for (uint16_t r = 0; r < 6; ++r) {
        for (uint16_t c = 0; c < 8; ++c)
            image.pixels.push_back(static_cast<uint16_t>((r * 3 + c) % 16));
    }
    WriteSet("TEXTURES", {{"NARROW.SPR", Spr(image)}});
    struct Case {
        int32_t flags;
        int32_t rows;
        int32_t rowStep;  // source rows per texel row
    };
    for (const Case c : {Case{HALVE_WIDTH, 6, 1}, Case{HALVE_WIDTH | HALVE_HEIGHT, 3, 2}}) {
        SCOPED_TRACE(c.flags);
        // NARROW is asked for in both rounds, so the table is emptied as well; an entry found by
        // name would keep the rectangle of the first halving.
        InitTPages();
        InitTextureTable();
        PaletteSum = 0;
        TextureHalving = c.flags;
        const TextureRect* rect = GetTexture("NARROW");
        ASSERT_EQ(rect->W, 4);
        ASSERT_EQ(rect->H, c.rows);
        std::vector<uint16_t> expected;
        for (int32_t r = 0; r < c.rows; ++r) {
            // Texel x comes from pixel 2x of stored row r * rowStep. With both halvings, texel 3
            // of row 1 is pixel 2 * 8 + 6 = 22.
            for (int32_t x = 0; x < 4; ++x)
                expected.push_back(PageTexel(
                    image.palette[image.pixels[size_t(r * c.rowStep) * 8 + size_t(x) * 2]], true));
        }
        EXPECT_EQ(Texels(rect->Page, rect->X, rect->Y, 4, c.rows), expected);
        EXPECT_EQ(Texel(rect->Page, rect->X + 4, rect->Y), TestPattern(rect->X + 4, rect->Y));
    }
}

// The wash leaves the colour key's neighbourhood alone: red and blue above 28, green below 20.
TEST_F(TexturesTest, TheWashSparesColoursNearTheKeyOnly) {
    struct Case {
        uint32_t r, g, b;
        bool washed;
    } cases[] = {
        {29, 19, 29, false}, {31, 0, 31, false}, {30, 10, 29, false}, {28, 19, 29, true},
        {29, 20, 29, true},  {29, 19, 28, true}, {0, 0, 0, true},
    };
    // Case i sits in palette entry i + 1 and is drawn at texel i + 1. Entry 0 and texel 0 belong
    // to no case and are not checked.
    Bytes palette(32, 0);
    uint8_t pixels[8] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        PutLE16(palette.data() + 2 * (i + 1), SprColour(c.r, c.g, c.b));
        // Two pixels share a byte, the even one in the low nibble: pixel 3 goes into the high
        // nibble of byte 1.
        pixels[(i + 1) / 2] |= static_cast<uint8_t>((i + 1) << ((i + 1) % 2 == 0 ? 0 : 4));
    }
    WetShading = 1;
    ConvertImage(16, pixels, 0, 0, 8, 1, 0, palette.data(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The wash averages each component with 16 and drops the fraction: 28, 19, 29 becomes 22,
        // 17, 22. The cases sit on both sides of each limit, and failing just one of the three is
        // enough to be washed.
        const uint16_t expected = c.washed
                                      ? SprColour((c.r + 16) / 2, (c.g + 16) / 2, (c.b + 16) / 2)
                                      : SprColour(c.r, c.g, c.b);
        EXPECT_EQ(Texel(0, static_cast<int32_t>(i + 1), 0), Swapped(expected))
            << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(TexturesTest, APaletteIsSwappedOnceAndWetShadingWashesItOut) {
    std::vector<uint16_t> colours = Palette(16);
    // Entry 1 is the colour the wash must spare, entry 2 an opaque black that it must change.
    colours[1] = COLOUR_KEY;
    colours[2] = SprColour(0, 0, 0);
    Bytes palette(32);
    for (size_t i = 0; i < 16; ++i) PutLE16(palette.data() + 2 * i, colours[i]);
    const uint8_t pixels[2] = {0x21, 0x21};  // colours 1 and 2

    WetShading = 1;
    // ConvertImage works in the caller's palette: the exchanged and washed colours stay in it.
    // That is why the second call below, with the wash off, still gives the washed texel.
    ConvertImage(16, pixels, 0, 0, 2, 1, 0, palette.data(), 0);
    EXPECT_EQ(Texel(0, 0, 0), COLOUR_KEY) << "the colour key is not washed";
    EXPECT_EQ(Texel(0, 1, 0), SprColour(8, 8, 8)) << "black becomes 8, 8, 8";

    // The same palette again (as the font loader hands it over per glyph) is not swapped again;
    // without the wash it converts to the same texels.
    WetShading = 0;
    // A copy of the palette as the first call left it. A second exchange of red and blue would
    // show as a difference, except in colours where the two are equal.
    std::vector<uint16_t> before(16);
    for (size_t i = 0; i < 16; ++i) before[i] = GetLE16(palette.data() + 2 * i);
    ConvertImage(16, pixels, 8, 0, 2, 1, 0, palette.data(), 0);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(GetLE16(palette.data() + 2 * i), before[i]);
    EXPECT_EQ(Texel(0, 9, 0), Texel(0, 1, 0));

    // A new palette that happens to add up to PaletteSum is taken as swapped too.
    Bytes lookalike(32, 0);
    PutLE16(lookalike.data() + 2, 0x001F);  // would become 0x7C00 if swapped
    // Entry 1 adds 0x1F to the sum, and the other entries must supply the rest. Each part is held
    // to the range of a signed 16-bit number: a rest of 40000 would be split into 32767 and 7233,
    // followed by zeros.
    int32_t rest = PaletteSum - 0x1F;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 1) continue;
        const int32_t part = std::clamp(rest, -32768, 32767);
        PutLE16(lookalike.data() + 2 * i, static_cast<uint16_t>(part));
        rest -= part;
    }
    // Makes sure the entries were enough to reach PaletteSum; otherwise the next call would see an
    // ordinary new palette.
    ASSERT_EQ(rest, 0);
    ConvertImage(16, pixels, 16, 0, 2, 1, 0, lookalike.data(), 0);
    // Entry 1 also lacks the opaque bit, so this texel shows that a palette taken as done is
    // neither exchanged nor keyed.
    EXPECT_EQ(Texel(0, 16, 0), 0x001F);
}

// ShadowPalette turns each colour into 0 or 0x9084 by its red. Keying runs before that and again
// after it: a transparent entry is keyed first and ends as 0x9084, while an opaque one with red 26
// becomes 0, which lacks the opaque bit and is keyed in the second step.
TEST_F(TexturesTest, TheShadowPaletteIsATwoLevelMask) {
    SprImage image;
    image.form = SprForm::Colours16;
    image.width = 3;
    image.height = 1;
    image.palette = Palette(16);
    image.palette[1] = SprColour(26, 31, 31);
    image.palette[2] = SprColour(27, 0, 0, false);
    image.pixels = {1, 2, 0};
    WriteSpriteFile("SHADOW", Sprite(image));
    ShadowPalette = 1;
    const int32_t index = LoadSpriteFile("SHADOW");
    ShadowPalette = 0;
    EXPECT_EQ(Texel(0, 0, 0), COLOUR_KEY) << "red below 27: 0, then keyed";
    EXPECT_EQ(Texel(0, 1, 0), 0x9084);
    EXPECT_EQ(Texel(0, 2, 0), 0x9084) << "keyed to 0x7C1F first, whose red is 31";
    EXPECT_EQ(SpriteTable[index].W, 3);
}

TEST_F(TexturesTest, GetTextureLoadsANameOnceAndUsesItsFirstEightCharacters) {
    const Bytes one = Spr(SmallImage(SprForm::Colours16));
    WriteSet("TEXTURES", {{"WHEELNUT.SPR", one}});
    TextureRect* first = GetTexture("WHEELNUT");
    TextureRect* again = GetTexture("WHEELNUT");
    EXPECT_EQ(first, again);
    EXPECT_EQ(TextureCount, 1);
    EXPECT_EQ(first->W, 5);

    // The table is searched by the longer name but the file only by its first eight characters, so
    // two names can share one image file and still have an entry each.
    TextureRect* longer = GetTexture("WHEELNUTS");
    EXPECT_NE(longer, first) << "a different name is a new entry";
    EXPECT_EQ(longer->W, 5) << "loaded from WHEELNUT.SPR";
    EXPECT_EQ(TextureCount, 2);
    EXPECT_EQ(GetTextureKeyed("WHEELNUTS"), longer);
}

// The name field holds 11 characters and a terminator, with the rectangle behind it. A name has to
// be cut the same way when it is searched, or a long one would never match its own entry and would
// be loaded again on each call.
TEST_F(TexturesTest, LongTextureNamesAreCutToTheirField) {
    WriteSet("TEXTURES", {{"GRANDSTA.SPR", Spr(SmallImage(SprForm::Colours256))}});
    const std::string name = "GRANDSTAND_ROOF_LEFT_PANEL";
    TextureRect* rect = GetTexture(name.c_str());
    // KERB is not in the set. It is asked for only to fill the entry after the long name, and so
    // its rectangle stays empty.
    TextureRect* next = GetTexture("KERB");
    EXPECT_EQ(std::string(TextureTable[0].Name), name.substr(0, 11));
    EXPECT_EQ(rect->W, 5) << "the rectangle behind the name is intact";
    EXPECT_EQ(std::string(TextureTable[1].Name), "KERB");
    EXPECT_EQ(GetTexture(name.c_str()), rect) << "the long name finds its entry again";
    EXPECT_EQ(next->W, 0);
    EXPECT_EQ(TextureCount, 2);
}

TEST_F(TexturesTest, MissingAndRefusedTexturesCountWithAZeroRectangle) {
    WriteSet("TEXTURES", {{"LATE.SPR", Spr(SmallImage(SprForm::Colours16))}});
    // A texture that cannot be loaded still uses up an entry, and the caller gets a rectangle of
    // size zero rather than a null pointer.
    TextureRect* missing = GetTexture("NOTHERE");
    EXPECT_EQ(missing->W, 0);
    EXPECT_EQ(TextureCount, 1);

    // Once loading is closed a new name is still entered, but its image is not read, although LATE
    // is in the set. The flag turns from 0 to -1 to record that a texture was asked for too late.
    TextureLoadOpen = 0;  // as after DownloadAllTPages
    TextureRect* late = GetTexture("LATE");
    EXPECT_EQ(late->W, 0);
    EXPECT_EQ(late->H, 0);
    EXPECT_EQ(TextureLoadOpen, -1);
    EXPECT_EQ(TextureCount, 2);
    EXPECT_TRUE(PagesUntouched());

    TextureLoadOpen = 1;
    // Setting the count stands in for filling the table. The refused name must still be given an
    // empty rectangle, and the count must not pass the size of the table.
    TextureCount = TEXTURE_TABLE_SIZE;
    EXPECT_EQ(GetTexture("FULL")->W, 0);
    EXPECT_EQ(TextureCount, TEXTURE_TABLE_SIZE);
    EXPECT_TRUE(Logged("Too Many TEXTURES Loaded"));
}

// An image already in memory goes through the same steps as one read from the set.
TEST_F(TexturesTest, AnImageInMemoryIsEnteredLikeALoadedOne) {
    const SprImage image = SmallImage(SprForm::Colours16);
    Bytes bytes = Spr(image);
    // The caller passes the length, since an image in memory has no set entry or file to give it.
    TextureRect* rect = GetTextureFromImage("INMEM", bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(TextureCount, 1);
    EXPECT_EQ(rect->W, image.width);
    EXPECT_EQ(rect->H, image.height);
    EXPECT_EQ(Texels(rect->Page, rect->X, rect->Y, image.width, image.height),
              ExpectedTexels(image, true));
    EXPECT_EQ(GetTextureFromImage("INMEM", bytes.data(), static_cast<uint32_t>(bytes.size())), rect)
        << "a name entered once is found again";
    EXPECT_EQ(TextureCount, 1);

    ClearTextureTable();
    EXPECT_EQ(TextureCount, 0);
    EXPECT_EQ(GetTexture("INMEM")->W, 0) << "no longer found: entered afresh, and not in the set";
    EXPECT_EQ(TextureCount, 1);
}

// Step 6: no room on pages 0 to 14 leaves the entry counted with a zero rectangle.
TEST_F(TexturesTest, ATextureWithoutRoomIsCountedWithAZeroRectangle) {
    WriteSet("TEXTURES", {{"WIDE.SPR", Spr(SmallImage(SprForm::Colours16))}});
    // One page of the map is 256 words, 1024 bytes, so this fills pages 0 to 14. The allocator
    // then answers with page 15, and the loader has to refuse that place itself.
    std::memset(TextureSpace, 0xFF, 15 * 1024);  // room on page 15 only
    TextureRect* rect = GetTexture("WIDE");
    EXPECT_EQ(TextureCount, 1);
    EXPECT_EQ(rect->W, 0);
    EXPECT_EQ(rect->H, 0);
    EXPECT_EQ(rect->Page, 0);
    EXPECT_TRUE(Logged(".SPR cannot be allocated"));
    EXPECT_TRUE(PagesUntouched());
}

// The sprite name list has room for 1000 names: a further sprite is not loaded.
TEST_F(TexturesTest, TheThousandAndFirstSpriteIsRefused) {
    WriteSpriteFile("CONE", Sprite(SmallImage(SprForm::Colours16)));
    // Setting the count saves 999 loads. Index 999 is the last that is given out, and after it
    // only the count and the message tell that a sprite was refused.
    SpriteCount = 999;
    EXPECT_EQ(LoadSpriteFile("CONE"), 999);
    EXPECT_EQ(SpriteCount, 1000);
    LoadSpriteFile("CONE");
    EXPECT_EQ(SpriteCount, 1000) << "nothing more is entered";
    EXPECT_TRUE(Logged("Too Many SPRITES Loaded"));
}

TEST_F(TexturesTest, LoadSpriteResourceReusesANameItHasLoaded) {
    WriteSet("SPRITES", {{"CONE.SPR", Sprite(SmallImage(SprForm::Colours16))},
                         {"FLAG.SPR", Sprite(SmallImage(SprForm::Direct))}});
    EXPECT_EQ(LoadSpriteResource("CONE"), 0);
    EXPECT_EQ(LoadSpriteResource("FLAG"), 1);
    EXPECT_EQ(LoadSpriteResource("CONE"), 0);
    EXPECT_EQ(SpriteCount, 2);
    // Both loaders search the same list of names: FLAG came from the set, and the file loader
    // finds it although no SPRITES/FLAG.spr was written.
    EXPECT_EQ(LoadSpriteFileOnce("FLAG"), 1);
    EXPECT_EQ(SpriteCount, 2);
    // A missing sprite answers 0, which is also the index of CONE, so the unchanged count is what
    // shows the failure.
    EXPECT_EQ(LoadSpriteResource("NOSUCH"), 0);
    EXPECT_EQ(SpriteCount, 2);
}

// A sprite that finds no room still takes an index; its frame must not show what an earlier
// program left there.
TEST_F(TexturesTest, ASpriteWithoutRoomGetsAClearedFrame) {
    WriteSpriteFile("BIG", Sprite(SmallImage(SprForm::Colours256)));
    for (bool allPages : {true, false}) {
        SCOPED_TRACE(allPages ? "no room at all" : "room only on page 15");
        InitTPages();
        // Filling the whole map makes the allocator answer -1. Filling 15 pages makes it answer
        // page 15, which the loader refuses. The messages differ, but the frame must end up
        // cleared either way.
        std::memset(TextureSpace, 0xFF, allPages ? TEXTURE_SPACE_BYTES : 15 * 1024);
        SpriteTable[0] = SpriteFrame{{9, 9, 0, 40, 40, 3}, 0xFFFFFFFF};
        messages.clear();
        EXPECT_EQ(LoadSpriteFile("BIG"), 0);
        EXPECT_EQ(SpriteCount, 1);
        const SpriteFrame& frame = SpriteTable[0];
        EXPECT_EQ(frame.W, 0);
        EXPECT_EQ(frame.H, 0);
        EXPECT_EQ(frame.X, 0);
        EXPECT_EQ(frame.Page, 0);
        EXPECT_EQ(frame.Colour, 0u);
        EXPECT_TRUE(Logged(allPages ? "out of texture space!!!\n" : "tpage out of range!!!\n"));
        EXPECT_TRUE(PagesUntouched());
    }
}

// An image file padded far past any image (a gigabyte of zeros after it) is refused by its length
// alone, and said once however often it is asked for.
TEST_F(TexturesTest, AnImageFileLargerThanTheMemoryLeftIsRefusedUnread) {
    WriteSpriteFile("PADDED", Sprite(SmallImage(SprForm::Colours16)));
    // 1 << 30 is the 1073741824 bytes named in the message. The good image at the front shows that
    // the length, not the contents, is the reason for the refusal.
    std::filesystem::resize_file(dir.File("SPRITES/PADDED.spr"), uint64_t{1} << 30);
    uint8_t* top = Pool.PoolTop;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSpriteFile("PADDED"), 0);
    EXPECT_EQ(LoadSpriteFile("PADDED"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // rfind from position 0 matches only at the start of the text, and the pattern stops before
    // the amount of memory left, which the test does not fix.
    EXPECT_EQ(said.rfind("kestrel: SPRITES\\PADDED.spr cannot be used: it holds 1073741824 bytes, "
                         "more than the ",
                         0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Pool.PoolTop, top);
    EXPECT_EQ(SpriteCount, 0);
    EXPECT_TRUE(PagesUntouched());
}

// Images whose header promises more than the file holds, or that are of no known form.
TEST_F(TexturesTest, DamagedImagesAreRefusedWithoutTouchingThePages) {
    const Bytes good16 = Spr(SmallImage(SprForm::Colours16));
    const Bytes good256 = Spr(SmallImage(SprForm::Colours256));
    const Bytes goodDirect = Spr(SmallImage(SprForm::Direct));
    // Changes one 16-bit field in a copy, so the good images stay whole for the other cases. The
    // flags are at offset 2 and the palette flag at 6. Width and height follow the palette, hence
    // 10 + 32 for the width with 16 colours and 12 + 512 for the height with 256; a direct image
    // has its width at 6.
    const auto with16 = [](Bytes b, size_t offset, uint16_t value) {
        PutLE16(b.data() + offset, value);
        return b;
    };
    const auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        const char* why;  // the start of the reason given
    } cases[] = {
        {"empty", {}, "it holds 0 bytes, too few for an image header"},
        {"header only", cut(good16, 5), "it holds 5 bytes, too few for an image header"},
        {"no form in the flags", with16(good16, 2, 8), "its flags 0x0008 name no image form"},
        {"palette flag not 1", with16(good16, 6, 0), "its palette flag is 0, not 1"},
        {"16-colour palette cut short", cut(good16, 30),
         "it holds 30 bytes, too few for its 16-colour header"},
        {"256-colour palette cut short", cut(good256, 300),
         "it holds 300 bytes, too few for its 256-colour header"},
        {"16-colour rows cut short", cut(good16, good16.size() - 1), "its "},
        {"width beyond the file", with16(good16, 10 + 32, 600), "its 600 x "},
        {"height beyond the file", with16(good256, 12 + 512, 4000), "its "},
        {"direct header cut short", cut(goodDirect, 12),
         "it holds 12 bytes, too few for its header"},
        {"direct pixels cut short", cut(goodDirect, goodDirect.size() - 2), "its "},
        {"direct width beyond the file", with16(goodDirect, 6, 0xFFFF), "its 65535 x "},
        {"16 colours read as 256", with16(good16, 2, 2), "it holds "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InitTPages();
        TextureCount = 0;
        // All three loaders get the same damaged bytes: the texture set, the sprite set and the
        // single file each lead to their own refusal.
        WriteSet("TEXTURES", {{"BAD.SPR", c.bytes}});
        WriteSet("SPRITES", {{"BAD.SPR", c.bytes}});
        WriteSpriteFile("BAD", c.bytes);
        uint8_t* top = Pool.PoolTop;
        messages.clear();
        testing::internal::CaptureStderr();
        // Asked twice, as the models of one team ask for their picture.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(GetTexture("BAD")->W, 0);
            EXPECT_EQ(LoadSpriteFile("BAD"), 0);
            EXPECT_EQ(LoadSpriteResource("BAD"), 0);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(SpriteCount, 0);
        EXPECT_EQ(Pool.PoolTop, top);
        EXPECT_TRUE(PagesUntouched());
        // Each loader says once which file it refused and why.
        const std::string files[] = {"BAD.SPR in TEXTURES", "SPRITES\\BAD.spr",
                                     "BAD.SPR in SPRITES"};
        std::string expected;
        for (const std::string& file : files) {
            const std::string start = file + " cannot be used: " + c.why;
            const auto line = std::find_if(messages.begin(), messages.end(),
                                           [&](const auto& m) { return m.rfind(start, 0) == 0; });
            // c.why may be only the start of the reason, so the whole line is taken from the
            // messages. The error output must then consist of exactly these three lines, in the
            // order of the first round of loads; a repeat from the second round would make it
            // longer.
            ASSERT_NE(line, messages.end()) << start;
            expected += "kestrel: " + *line + "\n";
        }
        EXPECT_EQ(said, expected);
    }
}

// The file on disk is a good sprite, so it is only the lack of pages that keeps it from loading.
// The loader has to check for that, as TexturePages is null here.
TEST_F(TexturesTest, NothingLoadsBeforeThePagesAreLaidOut) {
    SetTextureMemory(nullptr);
    InitTPages();
    EXPECT_EQ(TexturePages, nullptr);
    WriteSpriteFile("CONE", Sprite(SmallImage(SprForm::Colours16)));
    EXPECT_EQ(LoadSpriteFile("CONE"), 0);
    EXPECT_EQ(SpriteCount, 0);
}

// Both names are asked for with an empty texture table and no image behind them.
TEST_F(TexturesTest, FindTextureAnswersZero) {
    EXPECT_EQ(FindTexture("SKY"), 0);
    EXPECT_EQ(FindTexture("SEA"), 0);
}

}  // namespace
