// Fonts: the .FNT writer and reader round trip, the area sizing and glyph places, the lower-case
// fallback, loaded names, refused and damaged fonts.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/text_objects.h"
#include "platform/texture_space.h"
#include "platform/textures.h"
#include "tests/support/two_d.h"
#include "tools/fnt_writer.h"

namespace {

using tools::FntFont;

std::vector<uint8_t> Fnt(const FntFont& font) {
    auto bytes = tools::BuildFnt(font);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// The page texel of a palette entry of PatternFont in colour-key mode.
uint16_t PatternTexel(uint8_t index) {
    const uint16_t texels[4] = {COLOUR_KEY, 0xFC00, 0x83E0, 0x801F};
    return texels[index];
}

class FontsTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD();
        ColourKeyMode = 1;
        InitFonts();
    }
    void TearDown() override { StopTwoD(); }
    void WriteFonts(const std::vector<tools::ResourceEntry>& entries) {
        WriteSet("FONTS", entries);
    }
};

TEST_F(FontsTest, NinetyThreeGlyphsOf16By20FillAnArea255By142) {
    WriteFonts({{"BIG.FNT", Fnt(testing_support::PatternFont(16, 20))}});
    ASSERT_EQ(LoadFont("BIG"), 0);
    const Font& font = *FontTable[0];
    EXPECT_EQ(font.Height, 20);
    EXPECT_EQ(font.OriginX, 0);
    EXPECT_EQ(font.OriginY, 1);
    EXPECT_EQ(font.Page, 0);
    EXPECT_EQ(font.Colours, 16);
    // Fifteen glyphs a row, seven rows: the next image goes below the area's 142 rows.
    EXPECT_EQ(font.GlyphU[14], 224);
    EXPECT_EQ(font.GlyphV[14], 1);
    EXPECT_EQ(font.GlyphU[15], 0);
    EXPECT_EQ(font.GlyphV[15], 21);
    EXPECT_EQ(font.GlyphV[92], 1 + 6 * 20);
    EXPECT_EQ(AllocTextureSpace(8, 1), 142 << 8);
    EXPECT_TRUE(Logged("read in font"));
}

// The area is two rows taller than its lines of glyphs, which start one row into it: its first
// and its last row are left as the page had them.
TEST_F(FontsTest, TheGlyphsLeaveTheAreasFirstAndLastRowsAlone) {
    const TexturePage& page = *TexturePages->Pages[0];
    const std::vector<uint16_t> first(page.Texels[0], page.Texels[0] + 256);
    const std::vector<uint16_t> last(page.Texels[141], page.Texels[141] + 256);
    WriteFonts({{"BIG.FNT", Fnt(testing_support::PatternFont(16, 20))}});
    ASSERT_EQ(LoadFont("BIG"), 0);
    ASSERT_EQ(FontTable[0]->Page, 0);
    ASSERT_EQ(FontTable[0]->OriginY, 1);
    EXPECT_EQ(std::vector<uint16_t>(page.Texels[0], page.Texels[0] + 256), first);
    EXPECT_EQ(std::vector<uint16_t>(page.Texels[141], page.Texels[141] + 256), last)
        << "the row under the last line of glyphs";
    EXPECT_NE(page.Texels[140][0], last[0]) << "the last line's bottom row is drawn";
}

// A second font takes the area below the first: its glyphs start one row into it.
TEST_F(FontsTest, ASecondFontLiesBelowTheFirst) {
    WriteFonts({{"BIG.FNT", Fnt(testing_support::PatternFont(16, 20))},
                {"SMALL.FNT", Fnt(testing_support::PatternFont(10, 12))}});
    ASSERT_EQ(LoadFont("BIG"), 0);
    ASSERT_EQ(LoadFont("SMALL"), 1);
    const Font& font = *FontTable[1];
    EXPECT_EQ(font.Page, 0);
    EXPECT_EQ(font.OriginX, 0);
    EXPECT_EQ(font.OriginY, 142 + 1);
    EXPECT_EQ(font.GlyphU[0], 0);
    EXPECT_EQ(font.GlyphV[0], 142 + 1);
}

TEST_F(FontsTest, TheWriterAndTheReaderRoundTrip) {
    FntFont source = testing_support::PatternFont(10, 12);
    // Rows of 5 bytes, back to back; no row repeats another's pixels at any offset.
    uint32_t scramble = 12345;
    for (std::vector<uint8_t>& bitmap : source.bitmaps) {
        for (uint8_t& pixel : bitmap) {
            scramble = scramble * 1103515245u + 12345u;
            pixel = static_cast<uint8_t>(scramble >> 16 & 3);
        }
    }
    WriteFonts({{"SMALL.FNT", Fnt(source)}});
    ASSERT_EQ(LoadFont("SMALL"), 0);
    EXPECT_EQ(FontHeight, 12);
    EXPECT_EQ(FontCharMap, FontTable[0]->CharMap) << "made current";
    for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FontCharMap[33 + i], i);
        EXPECT_EQ(FontGlyphWidth[i], source.widths[i]);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 10; ++x) {
                const uint16_t texel =
                    TexturePages->Pages[FontPage]->Texels[FontGlyphV[i] + y][FontGlyphU[i] + x];
                ASSERT_EQ(texel, PatternTexel(source.bitmaps[i][y * 10 + x])) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(FontCharMap[' '], 0) << "characters the file does not list take glyph 0";
}

TEST_F(FontsTest, AbsentLowerCaseLettersFallBackToTheCapitals) {
    FntFont font = testing_support::PatternFont(16, 16);
    font.codes.fill(0);
    for (int i = 0; i < 26; ++i) font.codes[i] = static_cast<uint8_t>('A' + i);
    for (int i = 26; i < 52; ++i) {
        font.codes[i] = static_cast<uint8_t>('a' + i - 26);
        font.widths[i] = tools::FNT_ABSENT;
        font.bitmaps[i].clear();
    }
    font.widths[60] = tools::FNT_ABSENT;  // absent, and no letter to fall back to
    WriteFonts({{"CAPS.FNT", Fnt(font)}});
    LoadFont("CAPS");
    for (char c : {'a', 'q', 'z'}) {
        SCOPED_TRACE(c);
        const uint8_t lower = FontCharMap[static_cast<uint8_t>(c)];
        const uint8_t upper = FontCharMap[static_cast<uint8_t>(c - 32)];
        EXPECT_EQ(lower, c - 'a' + 26);
        EXPECT_EQ(FontGlyphWidth[lower], FontGlyphWidth[upper]);
        EXPECT_EQ(FontGlyphU[lower], FontGlyphU[upper]);
        EXPECT_EQ(FontGlyphV[lower], FontGlyphV[upper]);
    }
    EXPECT_EQ(FontGlyphWidth[60], 0) << "an absent glyph draws as nothing";
    // Only the 66 present glyphs take room, 15 to a row: glyph 92 is on the fifth.
    EXPECT_EQ(FontGlyphV[92], 1 + 4 * 16);
}

TEST_F(FontsTest, ALoadedNameIsFoundAgainAndLoadsNothing) {
    WriteFonts({{"ONE.FNT", Fnt(testing_support::PatternFont(8, 10))},
                {"TWO.FNT", Fnt(testing_support::PatternFont(12, 14))}});
    EXPECT_EQ(LoadFont("ONE"), 0);
    EXPECT_EQ(LoadFont("TWO"), 1);
    EXPECT_EQ(FontHeight, 14);
    uint8_t* top = AllocMemory(0);
    messages.clear();
    EXPECT_EQ(LoadFont("ONE"), 0);
    EXPECT_EQ(FontCount, 2);
    EXPECT_EQ(CurrentFont, FontTable[0]);
    EXPECT_EQ(FontHeight, 14) << "the layout values wait for SelectFont";
    EXPECT_EQ(AllocMemory(0), top);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SelectFont(0), 0);
    EXPECT_EQ(FontHeight, 10);
    EXPECT_EQ(SelectFont(5), 5) << "an index past the table changes nothing";
    EXPECT_EQ(FontHeight, 10);
}

TEST_F(FontsTest, FontsThatCannotBePlacedAreEnteredWithoutGlyphs) {
    FntFont odd = testing_support::PatternFont(16, 10);
    std::vector<uint8_t> oddBytes = Fnt(odd);
    oddBytes[6] = 15;  // an odd cell width
    std::vector<uint8_t> manyColours = Fnt(odd);
    manyColours[2] = 2;  // 256 colours
    std::vector<uint8_t> shortBytes = Fnt(odd);
    shortBytes.resize(shortBytes.size() - 4);  // the palette cut off
    WriteFonts({{"GOOD.FNT", Fnt(odd)},
                {"ODD.FNT", oddBytes},
                {"MANY.FNT", manyColours},
                {"SHORT.FNT", shortBytes},
                {"TINY.FNT", std::vector<uint8_t>(40, 0)}});
    // A damaged font is said once on standard error and in the debug text, naming the file and
    // the fault; a missing one is only a debug text.
    const std::string needed = std::to_string(shortBytes.size() + 4);
    const std::string held = std::to_string(shortBytes.size());
    struct Case {
        const char* name;
        std::string message;
        bool said;
    };
    const Case cases[] = {
        {"ODD", "ODD.FNT in FONTS cannot be used: its cell width 15 is odd", true},
        {"MANY", "MANY.FNT in FONTS cannot be used: it has 256 colours; fonts are read in 16",
         true},
        {"SHORT",
         "SHORT.FNT in FONTS cannot be used: its glyphs and palette need " + needed +
             " bytes and it holds " + held,
         true},
        {"TINY",
         "TINY.FNT in FONTS cannot be used: it holds 40 bytes, fewer than its 196-byte header",
         true},
        {"GONE", "font GONE.FNT not found", false},
    };
    int32_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFont(c.name), expected++);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ(said, c.said ? "kestrel: " + c.message + "\n" : "");
        EXPECT_EQ(FontGlyphWidth[0], 0);
        EXPECT_EQ(FontHeight, 0);
    }
    // Texture loading closed (after the download): no glyphs, and loading stays refused.
    TextureLoadOpen = 0;
    EXPECT_EQ(LoadFont("GOOD"), expected);
    EXPECT_EQ(TextureLoadOpen, -1);
    EXPECT_EQ(FontGlyphWidth[FontCharMap['A']], 0);
    EXPECT_EQ(LoadFont("GOOD"), expected) << "the name is taken even so";
    // The table holds eight fonts.
    TextureLoadOpen = 1;
    for (const char* name : {"F7", "F8"}) EXPECT_EQ(LoadFont(name), ++expected);
    EXPECT_EQ(FontCount, 8);
    EXPECT_EQ(LoadFont("NINTH"), -1);
    EXPECT_EQ(FontCount, 8);
}

// A font goes onto the page after the full ones; a place past the fifteen pages is refused.
TEST_F(FontsTest, AFontPlacedPastTheLastPageIsRefused) {
    WriteFonts({{"BIG.FNT", Fnt(testing_support::PatternFont(16, 20))}});
    struct Case {
        int32_t full;
        bool loaded;
    };
    for (const Case c : {Case{14, true}, Case{15, false}}) {
        SCOPED_TRACE(testing::Message() << c.full << " pages full");
        InitTPages();
        InitFonts();
        messages.clear();
        for (int32_t page = 0; page < c.full; ++page) AllocTextureSpace(256, 256);
        ASSERT_EQ(LoadFont("BIG"), 0);
        EXPECT_EQ(Logged("tpage out of range!!!\n"), !c.loaded);
        EXPECT_EQ(Logged("read in font"), c.loaded);
        EXPECT_EQ(FontHeight, c.loaded ? 20 : 0);
        if (c.loaded) {
            EXPECT_EQ(FontPage, 14);
            EXPECT_EQ(FontGlyphV[0], 1);
        }
    }
}

TEST_F(FontsTest, CodesPastTheCharacterMapAreIgnored) {
    FntFont font = testing_support::PatternFont(8, 8);
    font.codes[0] = 200;  // would write into the width table after the 128-entry map
    font.codes[1] = 128;
    WriteFonts({{"HIGH.FNT", Fnt(font)}});
    LoadFont("HIGH");
    EXPECT_EQ(FontGlyphWidth[72], font.widths[72]);
    EXPECT_EQ(FontGlyphWidth[0], font.widths[0]);
    EXPECT_EQ(FontCharMap[33], 0) << "no code names glyph 0 now";
    EXPECT_EQ(FontCharMap[35], 2);
}

// Only the 93 glyphs name characters: a wide glyph 0 (40 texels, the code of "(") leaves "(" on
// its own glyph.
TEST_F(FontsTest, EveryListedCharacterDrawsWithItsOwnGlyph) {
    FntFont font = testing_support::PatternFont(48, 8);
    font.widths[0] = 40;
    WriteFonts({{"WIDE.FNT", Fnt(font)}});
    LoadFont("WIDE");
    for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FontCharMap[33 + i], i);
        EXPECT_EQ(FontGlyphWidth[FontCharMap[33 + i]], font.widths[i]);
    }
}

TEST_F(FontsTest, InitFontsForgetsTheFontsAndResetsTheTextSettings) {
    WriteFonts({{"ONE.FNT", Fnt(testing_support::PatternFont(8, 10))}});
    LoadFont("ONE");
    TextR = 1;
    TextAlpha = 7;
    TextLayer = 9;
    InitFonts();
    EXPECT_EQ(FontCount, 0);
    EXPECT_EQ(TextR, 240);
    EXPECT_EQ(TextG, 240);
    EXPECT_EQ(TextAlpha, 255);
    EXPECT_EQ(TextLayer, 1);
}

}  // namespace
