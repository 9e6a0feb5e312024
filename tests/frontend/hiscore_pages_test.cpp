// The hiscore pages' texts and glyph lists: the gap form of a time, the drivers' names on the
// Grand Prix cards, and glyphs that never pass the lists' room.
#include "frontend/hiscore/hiscore_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/engine/text_helpers.h"
#include "platform/fonts.h"
#include "race/rosters.h"

namespace {

TEST(HiscorePagesTest, AGapPrintsWithoutLeadingZeros) {
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {{123, "0.123"},      {301, "0.301"}, {12345, "12.345"},    {60000, "1:00.000"},
                 {61031, "1:01.031"}, {0, "0.000"},   {599999, "9:59.999"}, {700000, "9:59.999"}};
    for (const auto& c : cases) {
        char text[16];
        FormatLapGap(text, c.ms);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
}

TEST(HiscorePagesTest, ARecordTimeFromTenMinutesOnStaysWithinTheDigits) {
    for (uint32_t ms : {599999u, 600000u, 659999u, 3599999u, 0xFFFFFFFFu}) {
        char text[16];
        FormatRecordTime(text, ms);
        EXPECT_STREQ(text, "9:59.999") << ms;
    }
}

TEST(HiscorePagesTest, TheCardsNameHasItsFirstNameInTitleCase) {
    InitDriverRoster();
    const DriverRosterEntry saved = DriverRoster[0];
    const struct {
        const char* first;
        const char* surname;
        const char* shown;
    } cases[] = {{"ELIAS", "MARWOOD", "Elias MARWOOD"},
                 {"JEAN-LUC", "DE VRIES", "Jean-luc DE VRIES"},
                 {"", "SOLO", " SOLO"}};
    for (const auto& c : cases) {
        DriverRoster[0].First = c.first;
        DriverRoster[0].Surname = c.surname;
        char name[64];
        GpDriverName(name, sizeof name, 0);
        EXPECT_STREQ(name, c.shown);
    }
    DriverRoster[0] = saved;
    char name[64];
    GpDriverName(name, sizeof name, 99);
    EXPECT_STREQ(name, "---");
}

TEST(HiscorePagesTest, GlyphsStopAtTheListsRoom) {
    // A font of one glyph, 6 wide, for every character.
    std::vector<uint8_t> map(FONT_CHARACTERS, 0), widths(FONT_GLYPH_TABLE, 6),
        u(FONT_GLYPH_TABLE, 0), v(FONT_GLYPH_TABLE, 0);
    FontCharMap = map.data();
    FontGlyphWidth = widths.data();
    FontGlyphU = u.data();
    FontGlyphV = v.data();
    FontHeight = 10;
    std::vector<Prim> quads(MAX_GLYPHS);
    std::vector<GlyphSource> sources(MAX_GLYPHS);
    std::vector<Rgb> colours(MAX_GLYPHS);
    SetGlyphRoom(quads.data(), sources.data(), colours.data());
    DrawGlyphString(10, 20, "AB", YELLOW, 128);
    ASSERT_EQ(HiscoreGlyphs.Count, 2);
    // At (2x, 2y), the second half a width on, drawn at half the colour.
    EXPECT_EQ(sources[1].Corner[0][0], 2 * (10 + 3));
    EXPECT_EQ(sources[1].Corner[3][1], 2 * 20 + 10);
    EXPECT_EQ(quads[0].Corner[0].G, 111.0f);  // 223 x 128 / 256
    DrawGlyphString(0, 0, nullptr, WHITE, 256);
    DrawGlyphString(0, 0, "", WHITE, 256);
    EXPECT_EQ(HiscoreGlyphs.Count, 2);
    for (int i = 0; i < MAX_GLYPHS; ++i) AddGlyph(0, 0, 'X', WHITE, 256);
    EXPECT_EQ(HiscoreGlyphs.Count, MAX_GLYPHS);
    SetGlyphRoom(nullptr, nullptr, nullptr);
    EXPECT_EQ(AddGlyph(0, 0, 'X', WHITE, 256), 6);  // measured, but nowhere to go
    EXPECT_EQ(HiscoreGlyphs.Count, 0);
    FontCharMap = nullptr;
    FontGlyphWidth = FontGlyphU = FontGlyphV = nullptr;
}

}  // namespace
