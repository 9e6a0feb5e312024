// The default fonts: each renders, keeps its ink where the game shows it, fits its page when
// loaded, and the builder leaves sets that are already up to date alone.
#include "tools/default_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/fonts.h"
#include "platform/resource_set.h"
#include "platform/text_objects.h"
#include "tests/support/two_d.h"

namespace {

TEST(DefaultFontsTest, EveryGlyphsInkLiesWhereTheGameShowsIt) {
    for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
        for (const tools::FontStyle& style : set.fonts) {
            SCOPED_TRACE(style.name);
            std::string error;
            const std::optional<tools::FntFont> font = tools::RenderFont(style, &error);
            ASSERT_TRUE(font.has_value()) << error;
            EXPECT_LE(style.name.size(), 10u);
            EXPECT_EQ(font->height, style.height);
            int inked = 0;
            for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i) {
                EXPECT_EQ(font->codes[i], static_cast<uint8_t>(tools::CharacterOrder(style)[i]));
                const bool small = i >= 26 && i <= 51;
                if (style.capitalsOnly && small) {
                    EXPECT_EQ(font->widths[i], tools::FNT_ABSENT) << i;
                    continue;
                }
                ASSERT_NE(font->widths[i], tools::FNT_ABSENT) << i;
                EXPECT_GT(font->widths[i], 0) << i;
                EXPECT_LT(font->widths[i], font->cellWidth) << i;
                // A glyph shows columns 1 to its width and rows 1 to the last.
                for (int y = 0; y < font->height; ++y) {
                    for (int x = 0; x < font->cellWidth; ++x) {
                        const uint8_t p = font->bitmaps[i][y * font->cellWidth + x];
                        if (p == 0) continue;
                        ++inked;
                        EXPECT_TRUE(x >= 1 && x <= font->widths[i] && y >= 1)
                            << "glyph " << i << " at " << x << "," << y;
                    }
                }
            }
            EXPECT_GT(inked, 1000);
        }
    }
}

TEST(DefaultFontsTest, TheFrontEndFontsDrawAccentedLettersForTheirStandIns) {
    for (const char* name : {"NEWCGO", "NEWCGO8"}) {
        SCOPED_TRACE(name);
        tools::FontStyle style;
        for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
            for (const tools::FontStyle& s : set.fonts) {
                if (s.name == name) style = s;
            }
        }
        ASSERT_TRUE(style.frontEndAccents);
        const auto accented = tools::RenderFont(style);
        style.frontEndAccents = false;
        const auto plain = tools::RenderFont(style);
        ASSERT_TRUE(accented && plain);
        const auto glyph = [](char c) {
            return static_cast<int>(std::string(tools::FRONT_END_CHARACTER_ORDER).find(c));
        };
        // Each stand-in is its letter with an accent: about as wide as the plain letter (an
        // accent may reach past a narrow letter), not the letter itself and not the punctuation
        // mark.
        const struct {
            char ascii, letter;
        } pairs[] = {{'<', 'E'}, {'>', 'A'}, {'$', 'U'}, {'*', 'A'}, {'_', 'e'}, {'`', 'e'},
                     {'^', 'u'}, {'&', 'a'}, {'{', 'a'}, {'!', 'a'}, {';', 'o'}, {'?', 'u'},
                     {'}', 'i'}, {'~', 'i'}, {'@', 'o'}, {'"', 'u'}, {'[', 'n'}, {'\\', 'c'}};
        // And "|" is the question mark, which the plain font draws for "?".
        ASSERT_EQ(std::size(pairs) + 1, std::size(tools::FRONT_END_ACCENTS));
        EXPECT_NE(accented->bitmaps[glyph('|')], plain->bitmaps[glyph('|')]);
        EXPECT_NEAR(accented->widths[glyph('|')], plain->widths[glyph('?')], 1);
        for (const auto& p : pairs) {
            SCOPED_TRACE(p.ascii);
            const int g = glyph(p.ascii);
            EXPECT_NE(accented->bitmaps[g], plain->bitmaps[g]);
            EXPECT_NEAR(accented->widths[g], accented->widths[glyph(p.letter)], 2);
            EXPECT_NE(accented->bitmaps[g], accented->bitmaps[glyph(p.letter)]);
        }
        // The accented capitals are squeezed into the rows the other glyphs use, so the plain
        // capitals are as tall as in the font without them.
        const auto inkedRows = [](const tools::FntFont& font, int g) {
            int rows = 0;
            for (int y = 0; y < font.height; ++y) {
                bool ink = false;
                for (int x = 0; x < font.cellWidth; ++x) {
                    ink = ink || font.bitmaps[g][static_cast<size_t>(y) * font.cellWidth + x] > 1;
                }
                rows += ink ? 1 : 0;
            }
            return rows;
        };
        // An accented capital stands taller than its small letter: its capital keeps nearly its
        // height under the accent, rather than shrinking to a small letter's.
        const struct {
            char capital, small;
        } cases[] = {{'<', '_'}, {'*', '{'}, {'>', '!'}, {'$', '?'}};
        for (const auto& c : cases) {
            EXPECT_GE(inkedRows(*accented, glyph(c.capital)),
                      inkedRows(*accented, glyph(c.small)) + 1)
                << c.capital;
        }
        EXPECT_GE(inkedRows(*accented, glyph('E')), inkedRows(*plain, glyph('E')));
        EXPECT_LE(inkedRows(*accented, glyph('<')), accented->height - 1);
    }
}

class DefaultFontSetsTest : public testing_support::TwoDTest {
protected:
    void SetUp() override { StartTwoD(); }
    void TearDown() override { StopTwoD(); }
};

TEST_F(DefaultFontSetsTest, EachProgramsFontsLoadIntoThePages) {
    std::string error;
    ASSERT_TRUE(tools::WriteDefaultFonts(dir.path(), &error)) << error;
    for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
        SCOPED_TRACE(set.directory);
        StopTwoD();
        StartTwoD();
        ASSERT_TRUE(tools::WriteDefaultFonts(dir.path(), &error)) << error;
        SetResourceDir(set.directory.c_str());
        InitFonts();
        for (const tools::FontStyle& style : set.fonts) {
            messages.clear();
            const int32_t index = LoadFont(style.name.c_str());
            ASSERT_GE(index, 0);
            EXPECT_TRUE(Logged("read in font")) << style.name;
            EXPECT_EQ(FontHeight, style.height) << style.name;
            EXPECT_LT(FontPage, 15) << style.name;
            EXPECT_EQ(FontGlyphWidth[FontCharMap['a']] != 0, true) << style.name;
        }
    }
}

TEST_F(DefaultFontSetsTest, SetsAlreadyUpToDateAreNotWrittenAgain) {
    std::string error;
    std::vector<std::string> written;
    ASSERT_TRUE(tools::WriteDefaultFonts(dir.path(), &error, &written)) << error;
    ASSERT_EQ(written.size(), tools::DefaultFontSets().size());
    namespace fs = std::filesystem;
    const fs::path dat = fs::path(written[0]).replace_extension(".DAT");
    const auto before = fs::last_write_time(dat);
    fs::last_write_time(dat, before - std::chrono::hours(1));
    ASSERT_TRUE(tools::WriteDefaultFonts(dir.path(), &error)) << error;
    EXPECT_EQ(fs::last_write_time(dat), before - std::chrono::hours(1));
    fs::resize_file(dat, 10);  // damaged: written again
    ASSERT_TRUE(tools::WriteDefaultFonts(dir.path(), &error)) << error;
    EXPECT_GT(fs::file_size(dat), 10u);
}

}  // namespace
