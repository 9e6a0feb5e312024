// The hiscore pages' texts and glyph lists: the gap form of a time, the drivers' names on the
// Grand Prix cards, and glyphs that never pass the lists' room.
#include "frontend/hiscore/hiscore_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend/engine/text_helpers.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/fonts.h"
#include "platform/game_record.h"
#include "race/circuit_table.h"
#include "race/rosters.h"
#include "tests/support/two_d.h"

namespace {

// The page the hiscore program lays out: 320 x 240 units, half a screen pixel each.
constexpr int32_t PAGE_W = 320, PAGE_H = 240;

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
                 {"", "SOLO", " SOLO"},
                 // Every letter from A to Z, both ends of the alphabet included.
                 {"AZAZ", "ZORN", "Azaz ZORN"},
                 {"QWERTYUIOPASDFGHJKLZXCVBNM", "X", "Qwertyuiopasdfghjklzxcvbnm X"},
                 // Only up to the first space.
                 {"ANNA MARIA", "ROSSI", "Anna MARIA ROSSI"}};
    for (const auto& c : cases) {
        DriverRoster[0].First = c.first;
        DriverRoster[0].Surname = c.surname;
        char name[64];
        GpDriverName(name, sizeof name, 0);
        EXPECT_STREQ(name, c.shown) << c.first;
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
    // Room for 500 glyphs, and a few spare ones past it that must stay as they are.
    constexpr int ROOM = 500, SPARE = 8;
    std::vector<Prim> quads(ROOM + SPARE);
    std::vector<GlyphSource> sources(ROOM + SPARE);
    std::vector<Rgb> colours(ROOM + SPARE, Rgb{1, 2, 3});
    for (Prim& q : quads) q.Page = 77;
    SetGlyphRoom(quads.data(), sources.data(), colours.data());
    DrawGlyphString(10, 20, "AB", YELLOW, 128);
    ASSERT_EQ(HiscoreGlyphs.Count, 2);
    // At (2x, 2y), the second half a width on, drawn at half the colour.
    EXPECT_EQ(sources[1].Corner[0][0], 2 * (10 + 3));
    EXPECT_EQ(sources[1].Corner[3][1], 2 * 20 + 10);
    EXPECT_EQ(quads[0].Corner[0].G, 111.0f);  // 223 x 128 / 256
    // Each quad as wide as its character, and its texture the character's 6 texels across.
    for (int i = 0; i < 2; ++i) {
        const Prim& q = quads[static_cast<size_t>(i)];
        EXPECT_EQ(q.Corner[1].X - q.Corner[0].X, 6.0f) << i;
        EXPECT_EQ(q.U1 - q.U0, 6) << i;
        EXPECT_EQ(q.U3 - q.U2, 6) << i;
        EXPECT_EQ(q.U2, q.U0) << i;
    }
    DrawGlyphString(0, 0, nullptr, WHITE, 256);
    DrawGlyphString(0, 0, "", WHITE, 256);
    EXPECT_EQ(HiscoreGlyphs.Count, 2);
    for (int i = 0; i < ROOM + SPARE; ++i) AddGlyph(0, 0, 'X', WHITE, 256);
    EXPECT_EQ(HiscoreGlyphs.Count, ROOM);
    EXPECT_NE(quads[ROOM - 1].Page, 77);
    for (int i = ROOM; i < ROOM + SPARE; ++i) {
        EXPECT_EQ(quads[static_cast<size_t>(i)].Page, 77) << i;
        EXPECT_EQ(colours[static_cast<size_t>(i)].R, 1) << i;
    }
    SetGlyphRoom(nullptr, nullptr, nullptr);
    EXPECT_EQ(AddGlyph(0, 0, 'X', WHITE, 256), 6);  // measured, but nowhere to go
    EXPECT_EQ(HiscoreGlyphs.Count, 0);
    FontCharMap = nullptr;
    FontGlyphWidth = FontGlyphU = FontGlyphV = nullptr;
}

TEST(HiscorePagesTest, ATextureQuadIsOfTheTexturesSizeInsetByATexelOnEachSide) {
    std::vector<Prim> quads(MAX_GLYPHS);
    std::vector<GlyphSource> sources(MAX_GLYPHS);
    std::vector<Rgb> colours(MAX_GLYPHS);
    SetGlyphRoom(quads.data(), sources.data(), colours.data());
    // 40 x 24 texels from (16, 64) on page 3.
    const TextureRect texture{16, 64, 0, 40, 24, 3};
    const struct {
        bool centred;
        float left;  // screen x of the left edge for a quad at page point (22, 99)
    } cases[] = {{false, 44.0f}, {true, 24.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centred);
        ClearGlyphs();
        AddTextureQuad(22, 99, c.centred, &texture, ORANGE);
        ASSERT_EQ(HiscoreGlyphs.Count, 1);
        const Prim& q = quads[0];
        EXPECT_EQ(q.Page, 3);
        const float xs[4] = {c.left, c.left + 40, c.left, c.left + 40};
        const float ys[4] = {198, 198, 222, 222};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.Corner[i].X, xs[i]) << i;
            EXPECT_EQ(q.Corner[i].Y, ys[i]) << i;
            EXPECT_EQ(q.Corner[i].Z, GLYPH_DEPTH) << i;
            EXPECT_EQ(q.Corner[i].R, 192.0f) << i;
            EXPECT_EQ(q.Corner[i].G, 128.0f) << i;
            EXPECT_EQ(q.Corner[i].Alpha, 255.0f) << i;
        }
        EXPECT_EQ(q.U0, 17);
        EXPECT_EQ(q.V0, 65);
        EXPECT_EQ(q.U3, 16 + 40 - 1);
        EXPECT_EQ(q.V3, 64 + 24 - 1);
    }
    AddTextureQuad(0, 0, false, nullptr, ORANGE);
    EXPECT_EQ(HiscoreGlyphs.Count, 1);
    SetGlyphRoom(nullptr, nullptr, nullptr);
}

TEST(HiscorePagesTest, EachTitleSpriteIsNamedForItsCircuitOrItsSeries) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < 20; ++i) {
        const std::string name = TitleSpriteName(i);
        EXPECT_EQ(name.rfind("P_", 0), 0u) << name;
        EXPECT_GT(name.size(), 2u) << name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
    }
    EXPECT_EQ(names[17], "P_BONUS");
    EXPECT_EQ(names[TITLE_LADDER], "P_LADDER");
    EXPECT_EQ(names[TITLE_CHAMPIONSHIP], "P_CHAMP");
    // An index past the table still names one of its sprites.
    for (int32_t i : {-1, 20, 21, 255}) {
        const char* name = TitleSpriteName(i);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(name)), 1) << i;
    }
}

// A page built into the glyph lists in the pattern font, and read back as the texts it shows:
// each run of glyphs side by side on one line, its characters told by their texels.
class HiscorePageTextsTest : public testing_support::TwoDTest {
protected:
    struct Text {
        int32_t x, y;  // page units of the first glyph's corner
        std::string text;
        Rgb colour;
        int32_t right;  // page units of the last glyph's right edge
    };
    void SetUp() override {
        StartTwoD(2048);
        ASSERT_NO_FATAL_FAILURE(WritePatternFont("TIME1"));
        HiscoreFonts[0] = HiscoreFonts[1] = HiscoreFonts[2] = LoadFont("TIME1");
        SelectHiscoreFont(0);
        // The space shares its glyph with the font's last character: it is read as a space.
        for (int c = 126; c >= 32; --c) {
            const uint8_t glyph = FontCharMap[c];
            if (glyph < FONT_GLYPH_TABLE)
                chars[{FontGlyphU[glyph] + 1, FontGlyphV[glyph] + 1}] = static_cast<char>(c);
        }
        InitTeamRoster();
        InitDriverRoster();
        record = GameRecord{};
        Record = &record;
        InitHiscores();
        quads.assign(MAX_GLYPHS, Prim{});
        sources.assign(MAX_GLYPHS, GlyphSource{});
        colours.assign(MAX_GLYPHS, Rgb{});
        SetGlyphRoom(quads.data(), sources.data(), colours.data());
    }
    void TearDown() override {
        SetGlyphRoom(nullptr, nullptr, nullptr);
        HiscoreNewRow = nullptr;
        Record = nullptr;
        StopTwoD();
    }
    std::vector<Text> Texts(int32_t from = 0) const {
        std::vector<Text> out;
        int32_t next = 0;  // screen x where the last text's next glyph would stand
        for (int32_t i = from; i < HiscoreGlyphs.Count; ++i) {
            const Prim& q = quads[static_cast<size_t>(i)];
            const auto at = chars.find({q.U0, q.V0});
            const char c = at == chars.end() ? '?' : at->second;
            const auto x = static_cast<int32_t>(q.Corner[0].X),
                       y = static_cast<int32_t>(q.Corner[0].Y);
            const auto right = static_cast<int32_t>(q.Corner[3].X);
            const Rgb colour = colours[static_cast<size_t>(i)];
            // A glyph advances the text by half its width in page units.
            const int32_t advance = 2 * ((right - x) / 2);
            if (!out.empty() && 2 * out.back().y == y && next == x &&
                Same(out.back().colour, colour)) {
                out.back().text += c;
                out.back().right = right / 2;
            } else {
                out.push_back({x / 2, y / 2, std::string(1, c), colour, right / 2});
            }
            // Drawn at the base colour x the level / 256: 256 on the Grand Prix pages, 64 on the
            // Arcade ones.
            const int32_t level = q.Corner[0].Z == GLYPH_DEPTH && arcade ? 64 : 256;
            EXPECT_EQ(q.Corner[0].G, static_cast<float>(colour.G * level / 256)) << i;
            EXPECT_EQ(q.Corner[3].R, static_cast<float>(colour.R * level / 256)) << i;
            next = x + advance;
        }
        return out;
    }
    // The text shown at page line y whose first glyph is at x, or nullptr.
    static const Text* At(const std::vector<Text>& texts, int32_t x, int32_t y) {
        for (const Text& t : texts)
            if (t.y == y && t.x == x) return &t;
        return nullptr;
    }
    // The first text on line y that starts right of x, or nullptr.
    static const Text* RightOf(const std::vector<Text>& texts, int32_t x, int32_t y) {
        for (const Text& t : texts)
            if (t.y == y && t.x > x) return &t;
        return nullptr;
    }
    static bool Same(Rgb a, Rgb b) { return a.R == b.R && a.G == b.G && a.B == b.B; }
    // Half the screen width of a text in the font, as the pages place it.
    static int32_t Half(const char* text) { return MeasureText(text) / 2; }

    GameRecord record{};
    std::vector<Prim> quads;
    std::vector<GlyphSource> sources;
    std::vector<Rgb> colours;
    std::map<std::pair<int32_t, int32_t>, char> chars;
    bool arcade = false;  // the page read is an Arcade page
};

TEST_F(HiscorePageTextsTest, TheGrandPrixLapPageShowsGapsToItsFirstTimedRow) {
    HiscoreRow* table = record.Hiscores.GrandPrixLaps[3];
    const uint32_t times[HISCORE_ROWS] = {0, 0, 80123, 80424, 141154, 0, 0, 0};
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        if (times[i] == 0) {
            std::memcpy(table[i].Initials, "---", 3);
            table[i].LapTime = HISCORE_NO_TIME;
        } else {
            std::memcpy(table[i].Initials, "ABC", 3);
            table[i].Initials[2] = static_cast<char>('C' + i);
            table[i].Driver = static_cast<uint8_t>(i);
            table[i].LapTime = times[i];
        }
    }
    record.PendingResult.Circuit = 3;
    BuildGpTablePage(RESULT_SINGLE_RACE);
    const std::vector<Text> texts = Texts();
    const auto expect = [&](int32_t x, int32_t y, const std::string& text, Rgb colour) {
        SCOPED_TRACE(testing::Message() << text << " at " << x << ", " << y);
        const Text* t = At(texts, x, y);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, text);
        EXPECT_TRUE(Same(t->colour, colour));
    };
    const std::string title = CircuitTitle(3);
    expect(168, 32, title, ORANGE);
    expect(168, 48, "Single Race", ORANGE);
    expect(168, 64, "Fastest Laps", ORANGE);
    expect(168, 85, "Initials", WHITE);
    expect(230, 85, "Lap Time", WHITE);
    EXPECT_EQ(HiscoreGlyphs.HeadingCount, static_cast<int32_t>(title.size()) + 11 + 12 + 8 + 8)
        << "the headings' glyphs come first";
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        SCOPED_TRACE(i);
        const int32_t y = 100 + 14 * i;
        if (times[i] == 0) {
            expect(38, y, "---------", ORANGE);
            expect(168, y, "---", ORANGE);
            expect(PAGE_W - 24 - MeasureText("-:--.---"), y, "-:--.---", ORANGE);
            continue;
        }
        const DriverRosterEntry& d = DriverRoster[i];
        expect(38, y, std::string(1, d.First[0]) + ". " + d.Surname, WHITE);
        expect(168, y, std::string("AB") + static_cast<char>('C' + i), WHITE);
        // The first timed row in full, the others as gaps to it; right-aligned on the same edge.
        const char* result = i == 2 ? "1:20.123" : i == 3 ? "0.301" : "1:01.031";
        expect(PAGE_W - 36 - Half(result), y, result, ORANGE);
    }
}

// A bad save's row may name a driver past the roster's 35: the table shows the row with a blank
// name ("-. ---") beside its own initials and time, and the other rows as ever.
TEST_F(HiscorePageTextsTest, TheGrandPrixTableShowsARowOfADriverOutsideTheRosterNameless) {
    HiscoreRow* table = record.Hiscores.GrandPrixLaps[3];
    table[1].Driver = 35;
    table[4].Driver = 255;
    record.PendingResult.Circuit = 3;
    BuildGpTablePage(RESULT_SINGLE_RACE);
    const std::vector<Text> texts = Texts();
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        SCOPED_TRACE(i);
        const int32_t y = 100 + 14 * i;
        const Text* name = At(texts, 38, y);
        const Text* initials = At(texts, 168, y);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(initials, nullptr);
        EXPECT_EQ(initials->text, std::string(table[i].Initials, 3));
        EXPECT_TRUE(Same(name->colour, WHITE));
        if (i == 1 || i == 4) {
            EXPECT_EQ(name->text, "-. ---");
        } else {
            const DriverRosterEntry& d = DriverRoster[table[i].Driver];
            EXPECT_EQ(name->text, std::string(1, d.First[0]) + ". " + d.Surname);
        }
    }
}

TEST_F(HiscorePageTextsTest, TheGrandPrixSeriesPagesShowRungAndPointsOrPointsAndPosition) {
    const struct {
        uint8_t kind;
        const char* title;
        const char* column;
        const char* first;  // row 0 of the table as shown
    } cases[] = {
        {RESULT_LADDER, "Ladder", "Qual/Pnts", "4/77"},
        {RESULT_CHAMPIONSHIP, "Championship", "Points/Pos", "77/4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ClearGlyphs();
        HiscoreRow* table = c.kind == RESULT_LADDER ? record.Hiscores.GrandPrixLadder
                                                    : record.Hiscores.GrandPrixChampionship;
        table[0].ScoreA = 4;
        table[0].ScoreB = 77;
        BuildGpTablePage(c.kind);
        const std::vector<Text> texts = Texts();
        const Text* title = At(texts, 168, 32);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, c.title);
        const Text* positions = At(texts, 168, 48);
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->text, "Positions");
        EXPECT_EQ(At(texts, 168, 64), nullptr);
        const Text* column = At(texts, 230, 85);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->text, c.column);
        // Centred under the column heading.
        const Text* result = RightOf(texts, 200, 100);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->text, c.first);
        EXPECT_EQ(result->x, 230 + MeasureText(c.column) / 4 - MeasureText(c.first) / 4);
        EXPECT_TRUE(Same(result->colour, ORANGE));
        // Every other row of the defaults in the same order.
        for (int32_t i = 1; i < HISCORE_ROWS; ++i) {
            char expected[16];
            const int a = static_cast<int16_t>(table[i].ScoreA);
            const int b = static_cast<int16_t>(table[i].ScoreB);
            std::snprintf(expected, sizeof expected, "%d/%d", c.kind == RESULT_LADDER ? a : b,
                          c.kind == RESULT_LADDER ? b : a);
            const Text* row = RightOf(texts, 200, 100 + 14 * i);
            ASSERT_NE(row, nullptr) << i;
            EXPECT_EQ(row->text, expected) << i;
        }
        // Nothing under the eighth row.
        for (const Text& t : texts) EXPECT_LE(t.y, 100 + 14 * 7) << t.text;
    }
}

TEST_F(HiscorePageTextsTest, TheGrandPrixCardsShowRankAndResultUnderTheirHeadings) {
    const struct {
        uint8_t kind;
        const char* heading;
        const char* result;
    } cases[] = {
        {RESULT_SINGLE_RACE, "LAP TIME", "1:01.031"},
        {RESULT_LADDER, "QUAL/PTS", "2/88"},
        {RESULT_CHAMPIONSHIP, "PTS/POS", "88/2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        record.Hiscores = HiscoreTables{};
        InitHiscores();
        ClearGlyphs();
        record.PendingResult = PendingResult{61031, 3, 2, 88, 4, c.kind};
        if (c.kind == RESULT_LADDER) {
            InsertGpLadder();
        } else if (c.kind == RESULT_CHAMPIONSHIP) {
            InsertGpChampionship();
        } else {
            InsertGpLapTime();
        }
        const std::vector<Text> texts = Texts();
        const int32_t line1 = PAGE_H - 55, line2 = PAGE_H - 40;
        const Text* rank = At(texts, 200, line1);
        ASSERT_NE(rank, nullptr);
        EXPECT_EQ(rank->text, "RANK");
        EXPECT_TRUE(Same(rank->colour, ORANGE));
        const Text* column = At(texts, 250, line1);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->text, c.heading);
        EXPECT_TRUE(Same(column->colour, CYAN));
        // The place, one more than the row it took, centred under RANK.
        char place[8];
        std::snprintf(place, sizeof place, "%d", HiscoreNewPlace + 1);
        const Text* shownPlace = RightOf(texts, 199, PAGE_H - 43);
        ASSERT_NE(shownPlace, nullptr);
        EXPECT_EQ(shownPlace->text, place);
        EXPECT_EQ(shownPlace->x, 200 + MeasureText("RANK") / 4 - MeasureText(place) / 4);
        const Text* result = RightOf(texts, 249, line2);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->text, c.result);
        EXPECT_EQ(result->x, 250 + MeasureText(c.heading) / 4 - MeasureText(c.result) / 4);
        EXPECT_TRUE(Same(result->colour, ORANGE));
        // The car number beside the name, centred on 16 + (the name's width + 20) / 2.
        char name[64];
        GpDriverName(name, sizeof name, 3);
        char number[8];
        std::snprintf(number, sizeof number, "%d", DriverRoster[3].CarNumber);
        const Text* car = nullptr;
        for (const Text& t : texts)
            if (t.y == line1 && t.text == number && Same(t.colour, CYAN)) car = &t;
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->x, 16 + (MeasureText(name) + 20) / 2 - MeasureText(number) / 4);
        // The name in white from x 16, the team and its engine in cyan below it.
        const Text* shownName = At(texts, 16, line1);
        ASSERT_NE(shownName, nullptr);
        EXPECT_EQ(shownName->text, name);
        EXPECT_TRUE(Same(shownName->colour, WHITE));
        const TeamRosterEntry& team = TeamRoster[DriverRoster[3].Team];
        const Text* shownTeam = At(texts, 16, line2);
        ASSERT_NE(shownTeam, nullptr);
        EXPECT_EQ(shownTeam->text, std::string(team.Name) + " " + team.Engine);
        EXPECT_TRUE(Same(shownTeam->colour, CYAN));
    }
}

TEST_F(HiscorePageTextsTest, TheArcadeSeriesPagesOrderTheirColumnsByTheTable) {
    const struct {
        uint8_t kind;
        const char* title;
        const char* second;
        const char* third;
    } cases[] = {
        {RESULT_LADDER, "LADDER - ARCADE", "POS", "POINTS"},
        {RESULT_CHAMPIONSHIP, "CHAMPIONSHIP - ARCADE", "POINTS", "POS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ClearGlyphs();
        HiscoreRow* table = c.kind == RESULT_LADDER ? record.Hiscores.ArcadeLadder
                                                    : record.Hiscores.ArcadeChampionship;
        table[1].ScoreA = 6;
        table[1].ScoreB = 31;
        HiscoreNewRow = nullptr;
        arcade = true;
        BuildArcadeSeriesPage(table, c.kind);
        const std::vector<Text> texts = Texts();
        const int32_t c1 = -130;
        const int32_t c2 = c1 + MeasureText("NAME") / 2 + 20;
        const int32_t c3 = c2 + MeasureText(c.second) / 2 + 20;
        const int32_t c4 = c3 + MeasureText(c.third) / 2 + 20;
        const struct {
            int32_t x;
            const char* text;
            int32_t y;
        } headings[] = {{-(MeasureText(c.title) / 4), c.title, -90},
                        {c1, "NAME", -70},
                        {c2, c.second, -70},
                        {c3, c.third, -70},
                        {c4, "TEAM", -70}};
        for (const auto& h : headings) {
            const Text* t = At(texts, h.x, h.y);
            ASSERT_NE(t, nullptr) << h.text;
            EXPECT_EQ(t->text, h.text);
            EXPECT_TRUE(Same(t->colour, YELLOW));
        }
        // Row 1, one half line below row 0 at -50: the rung or the points under their heading.
        const int32_t y = -50 + FontHeight / 2;
        const Text* second = At(texts, c2, y);
        const Text* third = At(texts, c3, y);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(second->text, c.kind == RESULT_LADDER ? "6" : "31");
        EXPECT_EQ(third->text, c.kind == RESULT_LADDER ? "31" : "6");
        ASSERT_NE(At(texts, c4, y), nullptr);
        // The table's eight rows and nothing under them.
        for (int32_t i = 0; i < HISCORE_ROWS; ++i)
            EXPECT_NE(At(texts, c1, -50 + i * (FontHeight / 2)), nullptr) << "row " << i;
        for (const Text& t : texts) EXPECT_LE(t.y, -50 + 7 * (FontHeight / 2)) << t.text;
    }
}

TEST_F(HiscorePageTextsTest, TheArcadeLapPageShowsTheNewRowInCyanWithoutItsInitials) {
    record.PendingResult = PendingResult{1000, 3, 1, 10, 5, RESULT_SINGLE_RACE};
    arcade = true;
    InsertArcadeLapTime();
    ASSERT_EQ(HiscoreNewPlace, 0);
    const std::vector<Text> texts = Texts();
    const int32_t x1 = -130;
    const int32_t timeX = x1 + MeasureText("NAME");
    const int32_t teamX = timeX + MeasureText("9:59.999") + 2;
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        SCOPED_TRACE(i);
        const int32_t y = -30 + i * (FontHeight / 2);
        const Text* time = At(texts, timeX, y);
        ASSERT_NE(time, nullptr);
        char expected[16];
        FormatRecordTime(expected, record.Hiscores.ArcadeLaps[5][i].LapTime);
        EXPECT_EQ(time->text, expected);
        EXPECT_TRUE(Same(time->colour, i == 0 ? CYAN : WHITE));
        const Text* team = At(texts, teamX, y);
        ASSERT_NE(team, nullptr);
        EXPECT_TRUE(Same(team->colour, i == 0 ? CYAN : WHITE));
        // The row's driver's team, by its name in the roster.
        const uint32_t driver = record.Hiscores.ArcadeLaps[5][i].Driver;
        ASSERT_LT(driver, static_cast<uint32_t>(DRIVER_COUNT));
        const char* name = TeamRoster[DriverRoster[driver].Team].Name;
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(team->text, name);
        // The initials wait for the confirmation on the new row.
        EXPECT_EQ(At(texts, x1, y) == nullptr, i == 0);
    }
    EXPECT_EQ(ArcadeNewRowMark.X, x1);
    EXPECT_EQ(ArcadeNewRowMark.Y, -30);
    // Nothing under the eighth row.
    for (const Text& t : texts) EXPECT_LE(t.y, -30 + 7 * (FontHeight / 2)) << t.text;
}

// The Arcade lap page of every circuit: "ARCADE" and the circuit's upper-case name centred above
// the three headings; the bonus circuit's page says "BONUS TRACK" over its eight empty rows.
TEST_F(HiscorePageTextsTest, TheArcadeLapPageIsTitledWithItsCircuitOverItsHeadings) {
    arcade = true;
    HiscoreNewRow = nullptr;
    for (int32_t circuit = 0; circuit < HISCORE_CIRCUITS; ++circuit) {
        SCOPED_TRACE(circuit);
        ClearGlyphs();
        BuildArcadeLapPage(record.Hiscores.ArcadeLaps[circuit], circuit);
        const std::vector<Text> texts = Texts();
        const CircuitRow* row = CircuitTableRow(circuit);
        ASSERT_NE(row, nullptr);
        const std::string title = circuit == BONUS_LAP_TABLE ? "BONUS TRACK" : row->CircuitName;
        const struct {
            int32_t x, y;
            std::string text;
        } expected[] = {
            {-(MeasureText("ARCADE") / 4), -90, "ARCADE"},
            {-(MeasureText(title.c_str()) / 4), -70, title},
            {-130, -50, "NAME"},
            {-130 + MeasureText("NAME") + 10, -50, "TIME"},
            {-130 + MeasureText("NAME") + 10 + MeasureText("9:59.999") + 10, -50, "TEAM"},
        };
        for (const auto& e : expected) {
            const Text* t = At(texts, e.x, e.y);
            ASSERT_NE(t, nullptr) << e.text;
            EXPECT_EQ(t->text, e.text);
            EXPECT_TRUE(Same(t->colour, YELLOW)) << e.text;
        }
        if (circuit != BONUS_LAP_TABLE) continue;
        const int32_t timeX = -130 + MeasureText("NAME");
        const int32_t teamX = timeX + MeasureText("9:59.999") + 2;
        for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
            const int32_t y = -30 + i * (FontHeight / 2);
            for (const auto& [x, dashes] : {std::pair<int32_t, std::string>{-130, "---"},
                                            {timeX, "-:--.---"},
                                            {teamX, "--------"}}) {
                const Text* t = At(texts, x, y);
                ASSERT_NE(t, nullptr) << "row " << i << " " << dashes;
                EXPECT_EQ(t->text, dashes);
                EXPECT_TRUE(Same(t->colour, WHITE));
            }
        }
    }
}

}  // namespace
