// The credits on the 2-D layer: the table's rows, the buttons that end the credits, the lines'
// columns and slots, the end 300 frames after the last row, and the mosaic's tiles turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/geometry.h"
#include "frontend/credits/credits.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "host/clock.h"
#include "platform/control_words.h"
#include "platform/execute_buffer.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "race/circuit_table.h"
#include "race/rosters.h"
#include "tests/support/two_d.h"
#include "tools/default_fonts.h"
#include "tools/spr_writer.h"

namespace {

class CreditsTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(2048, PRIM_NODES_CREDITS);
        ASSERT_NO_FATAL_FAILURE(WritePatternFont("CREDFONT"));
        InitStrings(UpdateNothing, 90);
        state = std::make_unique<CreditsStateBlock>();
        CreditsState = state.get();
        CreditsState->TextFont = CreditsState->HeadingFont = LoadFont("CREDFONT");
        BuildCreditsMosaic();
        CreditsFinished = 0;
        FadeSpeed = 0;
        FadeLevel = 255;
        MenuPads[0] = 0;
    }
    void TearDown() override {
        CreditsState = nullptr;
        MenuPads[0] = 0;
        FadeSpeed = 0;
        StopTwoD();
    }
    // One displayed frame of the credits' per-frame work, its texts drawn and ended.
    static void Frame() {
        UpdateCredits();
        DrawStrings();
        FlushBuffers();
    }
    std::unique_ptr<CreditsStateBlock> state;
};

TEST_F(CreditsTest, TheTableHoldsItsHeadingsPlainLinesAndPhotoLines) {
    int headings = 0, plain = 0, photos = 0;
    for (int32_t row = 0; row < CREDIT_LINE_ROWS; ++row) {
        const CreditLine& line = CreditLines[row];
        ASSERT_NE(line.Text1, nullptr) << row;
        EXPECT_LT(line.Photo, static_cast<uint32_t>(CREDIT_PICTURES)) << row;
        if (line.Text2 == nullptr) {
            EXPECT_EQ(line.Photo, 0u) << "a heading has no photo: " << row;
            ++headings;
        } else {
            ++(line.Photo == 0 ? plain : photos);
        }
    }
    EXPECT_EQ(headings, 19);
    EXPECT_EQ(plain, 4);
    EXPECT_EQ(photos, 70);
    EXPECT_EQ(CreditLines[CREDIT_LINE_ROWS].Text1, nullptr);
}

// A credits font as the data set draws it, and a text's width in it (the glyph of each
// character by the font's codes, glyph 0 for one it does not list).
struct CreditsFont {
    tools::FntFont font;
    explicit CreditsFont(const char* name) {
        for (const tools::FontSetSpec& set : tools::DefaultFontSets())
            for (const tools::FontStyle& style : set.fonts)
                if (style.name == name) font = tools::RenderFont(style).value_or(tools::FntFont{});
    }
    bool Has(char c) const {
        for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i)
            if (font.codes[i] == static_cast<uint8_t>(c) && font.widths[i] != tools::FNT_ABSENT)
                return true;
        return false;
    }
    int Width(const std::string& text) const {
        int width = 0;
        for (char c : text) {
            int glyph = 0;
            for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i)
                if (font.codes[i] == static_cast<uint8_t>(c)) glyph = i;
            width += font.widths[glyph];
        }
        return width;
    }
};

// Every line of the table keeps to its place on the 640-unit screen in the data set's fonts: a
// heading (upper case, centred) and a photo line (from its column) inside the screen's margins,
// the two halves of a line without a photo (one from the left margin, one ending at the right)
// well apart; every character has its glyph.
TEST(CreditLinesTest, EveryLineKeepsToItsPlaceInTheCreditsFonts) {
    const CreditsFont text("CREDFONT"), heading("TIME1");
    constexpr int SCREEN = 640, MARGIN = 40, GAP = 24;
    int column = CREDITS_PHOTO_LEFT;  // a photo line's column: they alternate, a heading resets it
    for (int32_t row = 0; row < CREDIT_LINE_ROWS; ++row) {
        const CreditLine& line = CreditLines[row];
        SCOPED_TRACE(line.Text1);
        const int x = column;
        column = line.Text2 != nullptr && column == CREDITS_PHOTO_LEFT ? CREDITS_PHOTO_RIGHT
                                                                       : CREDITS_PHOTO_LEFT;
        if (line.Text2 == nullptr) {
            std::string upper = line.Text1;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
            for (char c : upper) EXPECT_TRUE(heading.Has(c)) << c;
            EXPECT_LE(heading.Width(upper), SCREEN - 2 * MARGIN);
            continue;
        }
        for (const char* t : {line.Text1, line.Text2})
            for (const char* c = t; *c != '\0'; ++c) EXPECT_TRUE(text.Has(*c)) << *c;
        if (line.Photo == 0) {
            EXPECT_LE(MARGIN + text.Width(line.Text1) + GAP,
                      SCREEN - MARGIN - text.Width(line.Text2))
                << line.Text2;
        } else {
            for (const char* t : {line.Text1, line.Text2})
                EXPECT_LE(x + text.Width(t), SCREEN - MARGIN) << t;
        }
    }
}

// The game's own rows: a team beside its car's photo with its engine, a driver beside the car
// of the team and race number named, a circuit beside its plan with its event.
TEST(CreditLinesTest, TeamsDriversAndCircuitsShowTheirOwnCarsAndPlans) {
    InitTeamRoster();
    InitDriverRoster();
    int teams = 0, drivers = 0, circuits = 0;
    char name[16];
    for (int32_t row = 0; row < CREDIT_LINE_ROWS; ++row) {
        const CreditLine& line = CreditLines[row];
        if (line.Text2 == nullptr) continue;
        SCOPED_TRACE(line.Text1);
        const std::string first = line.Text1, second = line.Text2;
        for (int32_t t = 0; t < TEAM_COUNT; ++t) {
            const TeamRosterEntry& team = TeamRoster[t];
            std::snprintf(name, sizeof name, "CCAR%02d", t);
            if (first == team.Name) {
                ++teams;
                EXPECT_EQ(second, std::string(team.Engine) + " ENGINES");
                ASSERT_EQ(line.Photo, static_cast<uint32_t>(1 + t));
                EXPECT_STREQ(CreditPictureNames[line.Photo], name);
            }
            const std::string car = std::string(team.Name) + ", CAR ";
            if (second.rfind(car, 0) == 0) {
                ++drivers;
                const int number = std::atoi(second.c_str() + car.size());
                EXPECT_TRUE(number == team.Car1 || number == team.Car2) << number;
                // A roster driver of that car (drivers who share a number are alternatives
                // for it), by his whole name.
                std::vector<std::string> named;
                for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
                    const DriverRosterEntry& e = DriverRoster[d];
                    if (e.Team != t || e.CarNumber != number) continue;
                    std::string whole;
                    for (const char* part : {e.First, e.Middle, e.Surname}) {
                        if (part == nullptr || *part == '\0') continue;
                        if (!whole.empty()) whole += ' ';
                        whole += part;
                    }
                    named.push_back(whole);
                }
                EXPECT_NE(std::find(named.begin(), named.end(), first), named.end())
                    << "car " << number;
                ASSERT_EQ(line.Photo, static_cast<uint32_t>(1 + t));
                EXPECT_STREQ(CreditPictureNames[line.Photo], name);
            }
        }
        for (int32_t id = 0; id < 17; ++id) {
            const CircuitRow* circuit = CircuitTableRow(id);
            ASSERT_NE(circuit, nullptr);
            if (first != circuit->CircuitName) continue;
            ++circuits;
            EXPECT_EQ(second, circuit->EventName);
            ASSERT_EQ(line.Photo, static_cast<uint32_t>(14 + id));
            std::snprintf(name, sizeof name, "CPLAN%02d", id);
            EXPECT_STREQ(CreditPictureNames[line.Photo], name);
        }
    }
    EXPECT_EQ(teams, TEAM_COUNT);
    EXPECT_GE(drivers, TEAM_COUNT);
    EXPECT_EQ(circuits, 17);
}

// The notices the licences of what the game is made with ask to be shown, each word for word
// over consecutive lines (a line's two texts read as one, upper case as the credits write).
TEST(CreditLinesTest, TheCreditsShowTheNoticesTheLicencesAskFor) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } notices[] = {
        {"the language", {"WRITTEN IN C++20 BUILT BY GCC AND CMAKE"}},
        {"the window, sound and input library",
         {"SDL2 SIMPLE DIRECTMEDIA LAYER", "ZLIB LICENCE THE SDL PROJECT"}},
        {"the picture library", {"LIBPNG THE PNG REFERENCE LIBRARY", "ZLIB ZLIB LICENCE"}},
        {"the music's libraries",
         {"LIBOGG AND LIBVORBIS XIPH.ORG FOUNDATION", "BSD 3-CLAUSE LICENCE COPYRIGHT XIPH.ORG"}},
        {"the typefaces' copyright and trademark",
         {"COPYRIGHT (C) 2003 BITSTREAM, INC. ALL RIGHTS RESERVED.",
          "DEJAVU SANS CHANGES: PUBLIC DOMAIN",
          "BITSTREAM VERA IS A TRADEMARK OF BITSTREAM, INC."}},
        {"the speech",
         {"ESPEAK-NG THE COMMENTATORS' VOICES", "GNU GPL VERSION 3 THE ESPEAK-NG AUTHORS"}},
        {"the lettering's credit",
         {"PORTIONS OF THIS SOFTWARE ARE COPYRIGHT (C) 2022",
          "THE FREETYPE PROJECT WWW.FREETYPE.ORG"}},
        {"the tests' framework",
         {"GOOGLETEST COPYRIGHT 2008 GOOGLE INC.", "BSD 3-CLAUSE LICENCE ALL RIGHTS RESERVED"}},
        {"the benchmarks' framework",
         {"GOOGLE BENCHMARK COPYRIGHT 2015 GOOGLE INC.",
          "APACHE LICENCE 2.0 WWW.APACHE.ORG/LICENSES"}},
    };
    std::vector<std::string> shown;
    for (int32_t row = 0; row < CREDIT_LINE_ROWS; ++row) {
        const CreditLine& line = CreditLines[row];
        shown.push_back(std::string(line.Text1) +
                        (line.Text2 != nullptr ? std::string(" ") + line.Text2 : std::string()));
    }
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.what);
        const auto at =
            std::search(shown.begin(), shown.end(), notice.lines.begin(), notice.lines.end());
        EXPECT_TRUE(at != shown.end()) << notice.lines.front();
    }
}

TEST_F(CreditsTest, FaceDownOrStartEndsTheCreditsOnlyOutsideAFade) {
    const struct {
        const char* what;
        uint16_t pressed;
        bool fading;
        bool ends;
    } cases[] = {
        {"face down during the fade-in", PAD_FACE_DOWN, true, false},
        {"start during the fade-in", PAD_START, true, false},
        {"face down after the fade-in", PAD_FACE_DOWN, false, true},
        {"start after the fade-in", PAD_START, false, true},
        {"another button", PAD_FACE_UP, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreditsFinished = 0;
        FadeSpeed = 0;
        FadeLevel = 255;
        if (c.fading) FadeIn(4);
        MenuPads[0] = c.pressed;
        CreditsLogic();
        EXPECT_EQ(CreditsFinished, c.ends ? 1 : 0);
        const int16_t speed = c.ends ? -4 : c.fading ? 4 : 0;
        EXPECT_EQ(FadeSpeed, speed) << "a press ends the credits with a fade-out";
    }
    // The first press once the fade-in has run out ends the credits.
    CreditsFinished = 0;
    FadeIn(4);
    MenuPads[0] = PAD_START;
    int steps = 0;
    while (CreditsFinished == 0 && steps < 200) {
        CreditsLogic();
        UpdateFade();
        ++steps;
    }
    EXPECT_EQ(CreditsFinished, 1);
    EXPECT_GT(steps, 60);
}

// Every row spawned in turn: a photo line after another line takes the other column, the first
// after a heading the left one.
TEST_F(CreditsTest, PhotoLinesAlternateTheirColumnsAndAHeadingResetsThem) {
    std::vector<int16_t> columns;
    while (CreditLines[CreditsState->LineCounter].Text1 != nullptr) {
        const int16_t row = CreditsState->LineCounter;
        const int16_t column = CreditsState->PhotoColumn;
        SpawnCreditLine();
        ASSERT_EQ(CreditsState->LineCounter, row + 1);
        columns.push_back(CreditsState->ActiveSlots->X);
        // A fresh set of slots for the next row, the counters kept.
        const int16_t next = CreditsState->LineCounter, nextColumn = CreditsState->PhotoColumn;
        const int16_t end = CreditsState->EndTimer;
        BuildCreditsMosaic();
        CreditsState->LineCounter = next;
        CreditsState->PhotoColumn = nextColumn;
        CreditsState->EndTimer = end;
        ASSERT_EQ(columns.back(), column);
    }
    ASSERT_EQ(columns.size(), static_cast<size_t>(CREDIT_LINE_ROWS));
    int checked = 0;
    for (int32_t row = 1; row < CREDIT_LINE_ROWS; ++row) {
        if (CreditLines[row].Photo == 0) continue;
        const CreditLine& before = CreditLines[row - 1];
        if (before.Text2 == nullptr) {
            EXPECT_EQ(columns[row], 100) << "after the heading of row " << row - 1;
        } else {
            EXPECT_NE(columns[row], columns[row - 1]) << row;
        }
        EXPECT_TRUE(columns[row] == 100 || columns[row] == 320) << row << ": " << columns[row];
        ++checked;
    }
    EXPECT_EQ(checked, 70);
    EXPECT_EQ(CreditsState->EndTimer, 300) << "the last row starts the end timer";
}

TEST_F(CreditsTest, ANewLineComesEveryFiftyFrames) {
    std::vector<int> spawned;
    for (int frame = 1; frame <= 160; ++frame) {
        const int16_t before = CreditsState->LineCounter;
        Frame();
        if (CreditsState->LineCounter != before) spawned.push_back(frame);
    }
    EXPECT_EQ(spawned, (std::vector<int>{50, 100, 150}));
}

TEST_F(CreditsTest, WithEverySlotInUseTheRowWaitsForAFreeOne) {
    for (int32_t k = 0; k < CREDIT_SLOTS; ++k) SpawnCreditLine();
    ASSERT_EQ(CreditsState->LineCounter, CREDIT_SLOTS);
    EXPECT_EQ(CreditsState->FreeSlots, nullptr);
    SpawnCreditLine();
    EXPECT_EQ(CreditsState->LineCounter, CREDIT_SLOTS) << "the row does not advance";
    // A line that has risen past the top frees its slot; the row comes with the next spawn.
    CreditsState->Slots[3].Y = -60;
    CreditsState->SpawnTimer = 1;
    Frame();
    EXPECT_EQ(CreditsState->LineCounter, CREDIT_SLOTS + 1);
}

TEST_F(CreditsTest, TheCreditsFadeThreeHundredFramesAfterTheLastRow) {
    CreditsState->LineCounter = CREDIT_LINE_ROWS - 1;
    CreditsState->SpawnTimer = 1;
    Frame();
    ASSERT_EQ(CreditsState->LineCounter, CREDIT_LINE_ROWS);
    ASSERT_EQ(CreditsState->EndTimer, 300);
    int frames = 0;
    while (CreditsFinished == 0 && frames < 400) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(FadeSpeed, -4);
    // Nothing more comes: the zero row is never spawned.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(CreditsState->LineCounter, CREDIT_LINE_ROWS);
}

TEST_F(CreditsTest, EachLineRisesFromBelowTheScreenAndLeavesItsSlotPastTheTop) {
    CreditsState->SpawnTimer = 1;
    Frame();
    CreditSlot* slot = CreditsState->ActiveSlots;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Y, 245);
    EXPECT_FLOAT_EQ(slot->Photo.Corner[0].Y, 480.0f);
    EXPECT_FLOAT_EQ(slot->Photo.Corner[3].Y, 549.0f);
    Frame();
    EXPECT_EQ(slot->Y, 244);
    EXPECT_FLOAT_EQ(slot->Photo.Corner[0].Y, 478.0f);
    int frames = 1;
    while (slot->Flags == 1 && frames < 400) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 245 + 61) << "from 245 to below -60, one unit a frame";
}

// Tile 0 (top left) starts its turn 261 frames in, the bottom-right tile 300 frames in: ten
// frames darker, the other logo, thirteen frames brighter, then held; 300 frames on, again.
TEST_F(CreditsTest, TheMosaicTurnsDiagonallyFromTheTopLeftTile) {
    struct Look {
        int frame;
        int tile;
        int16_t logo;
        float topLeft, bottomRight;
    };
    const Look looks[] = {
        {260, 0, 0, 128, 128},  // holding at level 8
        {262, 0, 0, 48, 128},   // level 6 fading out: 3 and 9 (kept to 8)
        {269, 0, 0, 0, 32},     // level -1
        {270, 0, 1, 16, 0},     // level -2: the other logo, fading in
        {283, 0, 1, 128, 128},  // level 11: held
        {299, 55, 0, 128, 128},
        {309, 55, 1, 16, 0},
        // The next turn 300 frames after the first, from the held level 11: 10 on its first
        // frame (7 and 13, kept to 8), -2 twelve frames later and the first logo again.
        {560, 0, 1, 128, 128},
        {561, 0, 1, 112, 128},
        {573, 0, 0, 16, 0},
    };
    int frame = 0;
    for (const Look& look : looks) {
        while (frame < look.frame) {
            DrawCreditsMosaic();
            FlushBuffers();
            ++frame;
        }
        SCOPED_TRACE(testing::Message() << "frame " << frame << " tile " << look.tile);
        const MosaicTile& tile = CreditsState->Tiles[look.tile];
        EXPECT_EQ(tile.Logo, look.logo);
        ASSERT_NE(tile.Prim, nullptr);
        EXPECT_EQ(
            tile.Prim,
            &CreditsState->Layers[look.logo == 1 ? LOGO_PUBLISHER : LOGO_DEVELOPER][look.tile]);
        EXPECT_FLOAT_EQ(tile.Prim->Corner[0].R, look.topLeft);
        EXPECT_FLOAT_EQ(tile.Prim->Corner[3].R, look.bottomRight);
    }
}

// What reaches the card for the credits: the logos' halves and the photos on texture pages of their
// own, so that each page's execute buffer holds one kind of quad.
class CreditsLayoutTest : public CreditsTest {
protected:
    static constexpr uint16_t PRODUCT_PAGE = 4, DEVELOPER_PAGE = 6, PUBLISHER_PAGE = 8;
    static constexpr uint16_t PHOTO_PAGE = 10;
    void SetUp() override {
        CreditsTest::SetUp();
        SetFrontEndShifts();
        const uint16_t pages[LOGO_KINDS] = {PRODUCT_PAGE, DEVELOPER_PAGE, PUBLISHER_PAGE};
        for (int32_t kind = 0; kind < LOGO_KINDS; ++kind)
            for (int32_t half = 0; half < 2; ++half)
                CreditsState->Logos[kind][half] =
                    TextureRect{16, 32, 0, 128, 112, static_cast<uint16_t>(pages[kind] + half)};
        for (TextureRect& picture : CreditsState->Pictures)
            picture = TextureRect{8, 8, 0, 60, 60, PHOTO_PAGE};
        BuildCreditsMosaic();
        SelectFont(CreditsState->TextFont);
        textPage = FontPage;
        FlushBuffers();
    }
    // Row `row` of the table on a line drawn at y (layout units), in the photo column given.
    void ShowRow(int16_t row, int16_t y, int16_t column = CREDITS_PHOTO_LEFT) {
        CreditsState->LineCounter = row;
        CreditsState->PhotoColumn = column;
        SpawnCreditLine();
        CreditSlot* slot = CreditsState->ActiveSlots;
        ASSERT_NE(slot, nullptr);
        // The line rises one unit before it is drawn, and its photo two screen lines.
        const float rise = 2.0f * static_cast<float>(slot->Y - y - 1);
        for (PrimVertex& corner : slot->Photo.Corner) corner.Y -= rise;
        slot->Y = static_cast<int16_t>(y + 1);
        UpdateCredits();
        DrawStrings();
    }
    // The text's glyphs drawn, left to right.
    std::vector<testing_support::EmittedQuad> Glyphs() const {
        std::vector<testing_support::EmittedQuad> glyphs = Quads(textPage);
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const auto& a, const auto& b) { return a.Left() < b.Left(); });
        return glyphs;
    }
    uint32_t textPage = 0;
};

TEST_F(CreditsLayoutTest, AHeadingStandsSixteenUnitsLowerCentredOnTheScreen) {
    ASSERT_EQ(CreditLines[0].Text2, nullptr);  // "KESTREL"
    ShowRow(0, 100);
    const auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 7u);
    for (const auto& g : glyphs) EXPECT_FLOAT_EQ(g.Top(), 2.0f * (100 + 16));
    EXPECT_NEAR((glyphs.front().Left() + glyphs.back().Right()) / 2.0f, 320.0f, 1.0f);
    // The letters are the font's glyphs of the upper-case letters.
    const char* text = CreditLines[0].Text1;
    const auto u = [](char c) {
        const auto upper = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return static_cast<float>(FontGlyphU[FontCharMap[upper]]);
    };
    const float inset = glyphs[0].v[0].tu * 256.0f - u(text[0]);
    for (size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_FLOAT_EQ(glyphs[i].v[0].tu * 256.0f, u(text[i]) + inset) << i;
}

TEST_F(CreditsLayoutTest, APlainLineHasItsNameAtTheLeftMarginAndItsRoleRightAligned) {
    ASSERT_EQ(CreditLines[1].Photo, 0u);
    ShowRow(1, 150);  // "A GRAND PRIX SEASON", "FOR ONE OR TWO PLAYERS"
    std::vector<testing_support::EmittedQuad> name, role;
    for (const auto& g : Glyphs()) (g.Left() < 320.0f ? name : role).push_back(g);
    ASSERT_FALSE(name.empty());
    ASSERT_FALSE(role.empty());
    EXPECT_FLOAT_EQ(name.front().Left(), 40.0f);
    EXPECT_FLOAT_EQ(role.back().Right(), 640.0f - 40.0f);
    for (const auto& g : Glyphs()) EXPECT_FLOAT_EQ(g.Top(), 300.0f);
    // No photo on a plain line.
    EXPECT_TRUE(Quads(PHOTO_PAGE).empty());
}

TEST_F(CreditsLayoutTest, APhotoLineHasItsTwoTextsInItsColumnAndThePhotoLeftOfThem) {
    ASSERT_NE(CreditLines[4].Photo, 0u);  // "CASTELLAN", "VORTAN ENGINES"
    for (const int16_t column : {CREDITS_PHOTO_LEFT, CREDITS_PHOTO_RIGHT}) {
        SCOPED_TRACE(column);
        BuildCreditsMosaic();
        FlushBuffers();
        ShowRow(4, 120, column);
        std::vector<testing_support::EmittedQuad> first, second;
        for (const auto& g : Glyphs()) (g.Top() < 2.0f * 120 + 16 ? first : second).push_back(g);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_FLOAT_EQ(first.front().Left(), column);
        EXPECT_FLOAT_EQ(first.front().Top(), 2.0f * 120);
        EXPECT_FLOAT_EQ(second.front().Left(), column);
        EXPECT_FLOAT_EQ(second.front().Top(), 2.0f * (120 + 16));
        const auto photos = Quads(PHOTO_PAGE);
        ASSERT_EQ(photos.size(), 1u);
        const auto& photo = photos[0];
        EXPECT_FLOAT_EQ(photo.Left(), column - 80.0f);
        EXPECT_FLOAT_EQ(photo.Right(), column - 11.0f);
        // Spawned at 480 to 549 and risen two lines a frame with its line.
        EXPECT_FLOAT_EQ(photo.Top(), 480.0f - 2.0f * (245 - 120));
        EXPECT_FLOAT_EQ(photo.Bottom(), 549.0f - 2.0f * (245 - 120));
        // The whole picture, at colour 128, opaque.
        EXPECT_FLOAT_EQ(photo.v[0].tu * 256.0f, 8.0f);
        EXPECT_FLOAT_EQ(photo.v[2].tu * 256.0f, 68.0f);
        EXPECT_EQ(photo.v[0].colour, 0xFF808080u);
        FlushBuffers();
    }
}

TEST_F(CreditsLayoutTest, TextsAreGreyAndSemiTransparentOverTheSemiTransparentTiles) {
    ShowRow(4, 120);
    const auto glyphs = Glyphs();
    ASSERT_FALSE(glyphs.empty());
    for (const auto& g : glyphs)
        for (const host::TLVertex& v : g.v) EXPECT_EQ(v.colour, 0x80F0F0F0u);
    // The tiles start with the developer's logo (both halves); the product layer is never drawn.
    EXPECT_FALSE(Quads(DEVELOPER_PAGE).empty());
    EXPECT_FALSE(Quads(DEVELOPER_PAGE + 1).empty());
    EXPECT_TRUE(Quads(PUBLISHER_PAGE).empty() && Quads(PUBLISHER_PAGE + 1).empty());
    EXPECT_TRUE(Quads(PRODUCT_PAGE).empty() && Quads(PRODUCT_PAGE + 1).empty());
    for (uint16_t page : {DEVELOPER_PAGE, static_cast<uint16_t>(DEVELOPER_PAGE + 1)})
        for (const auto& tile : Quads(page))
            for (const host::TLVertex& v : tile.v) EXPECT_EQ(v.colour >> 24, 128u);
    // Once every tile has turned, the publisher's logo, semi-transparent too.
    for (int i = 0; i < 320; ++i) {
        FlushBuffers();
        DrawCreditsMosaic();
    }
    EXPECT_TRUE(Quads(DEVELOPER_PAGE).empty() && Quads(DEVELOPER_PAGE + 1).empty());
    EXPECT_FALSE(Quads(PUBLISHER_PAGE).empty());
    EXPECT_FALSE(Quads(PUBLISHER_PAGE + 1).empty());
    for (uint16_t page : {PUBLISHER_PAGE, static_cast<uint16_t>(PUBLISHER_PAGE + 1)})
        for (const auto& tile : Quads(page))
            for (const host::TLVertex& v : tile.v) EXPECT_EQ(v.colour >> 24, 128u);
    EXPECT_TRUE(Quads(PRODUCT_PAGE).empty() && Quads(PRODUCT_PAGE + 1).empty());
}

// The tiles after n frames: the grid point (i, j) at 85 i - 20 + sin(phase 1 + phase 2 + p) / 384
// across and 71 j - 10 + cos(phase 1 + p) / 768 down, phase 1 = 60 n, phase 2 = -104 n and
// p = -(256 j + 512 i), and each tile shows its eighth of the logo half of its side.
// Every tile of all three logo layers, the undrawn product layer too, is built at depth 300 in
// colour 96: the product layer opaque, the developer's and publisher's semi-transparent.
TEST_F(CreditsLayoutTest, EveryLayerOfTheMosaicIsBuiltAtDepth300InColour96) {
    for (int32_t layer = 0; layer < LOGO_KINDS; ++layer) {
        for (int32_t k = 0; k < MOSAIC_TILES; ++k) {
            SCOPED_TRACE(testing::Message() << "layer " << layer << ", tile " << k);
            const Prim& q = CreditsState->Layers[layer][k];
            const uint16_t page = layer == LOGO_PRODUCT     ? PRODUCT_PAGE
                                  : layer == LOGO_DEVELOPER ? DEVELOPER_PAGE
                                                            : PUBLISHER_PAGE;
            EXPECT_EQ(q.Page, page + (k % 8 < 4 ? 0 : 1));
            for (const PrimVertex& v : q.Corner) {
                EXPECT_EQ(v.Z, 300.0f);
                EXPECT_EQ(v.R, 96.0f);
                EXPECT_EQ(v.G, 96.0f);
                EXPECT_EQ(v.B, 96.0f);
                EXPECT_EQ(v.Alpha, layer == LOGO_PRODUCT ? 255.0f : 128.0f);
            }
        }
    }
}

TEST_F(CreditsLayoutTest, TheTilesWaveOverTheGridAndShowTheirPieceOfTheLogo) {
    const auto point = [](int n, int i, int j) {
        const int32_t p = ((-(256 * j + 512 * i)) % 4096 + 4096) % 4096;
        const int32_t phase1 = 60 * n % 4096, phase2 = ((-104 * n) % 4096 + 4096) % 4096;
        return std::pair<float, float>{
            static_cast<float>(85 * i - 20 + FixedSin((phase1 + phase2 + p) & 4095) / 384),
            static_cast<float>(71 * j - 10 + FixedCos((phase1 + p) & 4095) / 768)};
    };
    for (int n = 1; n <= 250; ++n) {
        DrawCreditsMosaic();
        SCOPED_TRACE(n);
        for (int k = 0; k < MOSAIC_TILES; ++k) {
            const int c = k % 8, r = k / 8;
            SCOPED_TRACE(testing::Message() << "tile " << c << ", " << r);
            const MosaicTile& tile = CreditsState->Tiles[k];
            ASSERT_EQ(tile.Prim, &CreditsState->Layers[LOGO_DEVELOPER][k]);
            const Prim& q = *tile.Prim;
            // Corners (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1).
            const std::pair<float, float> corners[4] = {point(n, c, r), point(n, c + 1, r),
                                                        point(n, c, r + 1), point(n, c + 1, r + 1)};
            for (int v = 0; v < 4; ++v) {
                EXPECT_EQ(q.Corner[v].X, corners[v].first) << v;
                EXPECT_EQ(q.Corner[v].Y, corners[v].second) << v;
            }
            // The left half's page for the left four columns, the right half's for the others.
            EXPECT_EQ(q.Page, DEVELOPER_PAGE + (c < 4 ? 0 : 1));
            // Each corner takes its side of the piece: u from the left to the right edge, v from
            // the top to the bottom one.
            const int cc = c % 4;
            const int left = 16 + 128 * cc / 4, right = 16 + 128 * (cc + 1) / 4;
            const int top = 32 + 112 * r / 7, bottom = 32 + 112 * (r + 1) / 7;
            const int u[4] = {q.U0, q.U1, q.U2, q.U3}, vv[4] = {q.V0, q.V1, q.V2, q.V3};
            const int wantU[4] = {left, right, left, right}, wantV[4] = {top, top, bottom, bottom};
            for (int v = 0; v < 4; ++v) {
                EXPECT_EQ(u[v], wantU[v]) << "corner " << v;
                EXPECT_EQ(vv[v], wantV[v]) << "corner " << v;
            }
            // At full level the tile is drawn at 128 (8 x 16), semi-transparent.
            for (const PrimVertex& v : q.Corner) {
                EXPECT_EQ(v.R, 128.0f);
                EXPECT_EQ(v.Alpha, 128.0f);
            }
        }
        FlushBuffers();
    }
}

// The whole program, from the data root: its pictures from the credits' set of HISCORE, the
// music it plays once, the window's close that ends it at once, and the music's fade after it.
std::vector<int32_t> CdVolumes;
std::vector<int8_t> Playlist;
int32_t PlaylistStart = -1, PlaylistVolume = -1, Suppressed = -1, CdStops = 0;

struct FirstFrame {
    int frames = 0;
    int32_t frameStep = 0, primNodes = 0, textAlpha = 0, fadeSpeed = 0, finished = -1;
    int32_t textGrey = 0;
    std::vector<int> pictureWidths, logoWidths;
};
FirstFrame Seen;

void CloseTheWindowOnTheFirstFrame() {
    if (Seen.frames++ == 0) {
        Seen.frameStep = FrameStep;
        Seen.primNodes = PrimNodeCount;
        Seen.textAlpha = TextAlpha;
        Seen.textGrey = TextR == TextG && TextG == TextB ? TextR : -1;
        Seen.fadeSpeed = FadeSpeed;
        Seen.finished = CreditsFinished;
        for (const TextureRect& t : CreditsState->Pictures) Seen.pictureWidths.push_back(t.W);
        for (const auto& kind : CreditsState->Logos)
            for (const TextureRect& t : kind) Seen.logoWidths.push_back(t.W);
    }
    Quit = 1;
}

class CreditsProgramTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(4096, PRIM_NODES_CREDITS);
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.SetCDVolume = [](int32_t v) { CdVolumes.push_back(v); };
        FrontEndSound.StopCDAudio = [] { ++CdStops; };
        FrontEndSound.SetMusicPlaylist = [](const int8_t* list, int32_t startNow, int32_t volume) {
            Playlist.clear();
            for (int i = 0; i < 8; ++i) {
                Playlist.push_back(list[i]);
                if (list[i] < 0) break;
            }
            PlaylistStart = startNow;
            PlaylistVolume = volume;
        };
        FrontEndSound.SetMusicSuppressed = [](int32_t s) { Suppressed = s; };
        CdVolumes.clear();
        Playlist.clear();
        PlaylistStart = PlaylistVolume = Suppressed = -1;
        CdStops = 0;
        Seen = FirstFrame{};
        record = GameRecord{};
        Record = &record;
        CreditsFrameObserver = CloseTheWindowOnTheFirstFrame;
    }
    void TearDown() override {
        StopVBL();
        CreditsFrameObserver = nullptr;
        Quit = 0;
        CreditsState = nullptr;
        FrontEndSound = SilentFrontEndSound();
        Record = nullptr;
        StopTwoD();
    }
    GameRecord record{};
};

// Every picture and logo half of the set, each of its own width (picture k 8 + k texels wide,
// logo half h 50 + h).
TEST_F(CreditsProgramTest, TheCreditsTakeTheirPicturesAndLogosFromTheirSet) {
    std::vector<tools::ResourceEntry> entries;
    const auto picture = [&](const std::string& name, uint16_t width) {
        tools::SprImage image;
        image.form = tools::SprForm::Direct;
        image.width = width;
        image.height = 8;
        image.pixels.assign(size_t{width} * 8u, tools::SprColour(31, 0, 0));
        const auto bytes = tools::BuildSpr(image);
        ASSERT_TRUE(bytes.has_value());
        entries.push_back({name + ".SPR", *bytes});
    };
    for (int k = 0; k < CREDIT_PICTURES; ++k)
        picture(CreditPictureNames[k], static_cast<uint16_t>(8 + k));
    const char* const logos[6] = {"KSTR1", "KSTR2", "ORRC1", "ORRC2", "VNTR1", "VNTR2"};
    for (int h = 0; h < 6; ++h) picture(logos[h], static_cast<uint16_t>(50 + h));
    ASSERT_NO_FATAL_FAILURE(WriteSet(CREDITS_PICTURE_SET, entries, "HISCORE"));
    EXPECT_STREQ(CreditPictureNames[0], "HBLANK");
    record.MusicVolume = 80;
    EXPECT_EQ(RunCredits(), 0u);
    ASSERT_EQ(Seen.pictureWidths.size(), 31u);
    for (int k = 0; k < CREDIT_PICTURES; ++k) EXPECT_EQ(Seen.pictureWidths[k], 8 + k) << k;
    ASSERT_EQ(Seen.logoWidths.size(), 6u);
    for (int h = 0; h < 6; ++h) EXPECT_EQ(Seen.logoWidths[h], 50 + h) << logos[h];
}

// 100 frames in, after the fade-in, the credits are ended as a button ends them: they go on
// until the fade-out has run out.
int EndFrames = 0;
int16_t FadeAtTheEnd = -1;
void EndTheCreditsAtFrame100() {
    if (++EndFrames == 100) {
        FadeAtTheEnd = FadeSpeed;
        FadeOut(4);
        CreditsFinished = 1;
    }
    if (EndFrames > 1000) Quit = 1;
}

TEST_F(CreditsProgramTest, TheCreditsEndOnceTheirFadeOutHasRunOut) {
    record.MusicVolume = 80;
    EndFrames = 0;
    FadeAtTheEnd = -1;
    CreditsFrameObserver = EndTheCreditsAtFrame100;
    host::SetFastClock(true);
    EXPECT_EQ(RunCredits(), 0u);
    host::SetFastClock(false);
    EXPECT_EQ(FadeAtTheEnd, 0) << "the fade-in is over";
    EXPECT_LT(EndFrames, 1000) << "they end by themselves";
    // From 255 to black at 4 a frame: not before 64 frames.
    EXPECT_GE(EndFrames - 100, 64);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(FadeSpeed, 0);
}

TEST_F(CreditsProgramTest, TheWindowsCloseEndsTheCreditsAtOnceAndTheMusicStillFades) {
    const struct {
        uint8_t musicVolume;
        int32_t full;
    } cases[] = {{80, 204}, {50, 127}, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.musicVolume));
        CdVolumes.clear();
        CdStops = 0;
        Seen = FirstFrame{};
        Quit = 0;
        record.MusicVolume = c.musicVolume;
        EXPECT_EQ(RunCredits(), 0u);
        EXPECT_EQ(Seen.frames, 1) << "no frame after the close";
        // Music 1 once, started at once, with no volume of its own; its end is not announced.
        EXPECT_EQ(Playlist, (std::vector<int8_t>{1, -1}));
        EXPECT_EQ(PlaylistStart, 1);
        EXPECT_EQ(PlaylistVolume, 0);
        EXPECT_EQ(Suppressed, 1);
        // The credits' own display: two ticks a frame, 1000 nodes, texts grey at alpha 8; the
        // fade-in under way.
        EXPECT_EQ(Seen.frameStep, 2);
        EXPECT_EQ(Seen.primNodes, 1000);
        EXPECT_EQ(Seen.textAlpha, 8);
        EXPECT_EQ(Seen.textGrey, 240);
        EXPECT_EQ(Seen.fadeSpeed, 4);
        EXPECT_EQ(Seen.finished, 0);
        // The fade: from the full level down by 4 while above 0, then stopped and set back.
        std::vector<int32_t> fade;
        for (int32_t v = c.full; v > 0; v -= 4) fade.push_back(v);
        fade.push_back(c.full);
        EXPECT_EQ(CdVolumes, fade);
        EXPECT_EQ(CdStops, 1);
    }
}

// The texture-page debug view over the credits: each page's tile (the whole page, 128 units
// square, in its column and row), drawn only while the view's flag is 1.
int PagesViewed = -1;
void CountViewedPagesAndClose() {
    if (PagesViewed < 0) {
        PagesViewed = 0;
        for (uint32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
            if (ExecuteBuffer.VertexCount[page] == nullptr) continue;
            const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[page]);
            const float x = static_cast<float>(page / 4 * 128),
                        y = static_cast<float>(page % 4 * 128);
            for (uint32_t i = 0; i < *ExecuteBuffer.VertexCount[page]; ++i) {
                if (v[i].sx == x + 128 && v[i].sy == y + 128 && v[i].tu == 1.0f &&
                    v[i].tv == 1.0f) {
                    ++PagesViewed;
                    break;
                }
            }
        }
    }
    Quit = 1;
}

TEST_F(CreditsProgramTest, TheTexturePageViewShowsOnlyWhileItsFlagIsOne) {
    record.MusicVolume = 80;
    CreditsFrameObserver = CountViewedPagesAndClose;
    for (const uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        FrontEndTexturePageView = flag;
        PagesViewed = -1;
        Quit = 0;
        EXPECT_EQ(RunCredits(), 0u);
        ASSERT_GE(PagesViewed, 0);
        if (flag == 1)
            EXPECT_GT(PagesViewed, 0);
        else
            EXPECT_EQ(PagesViewed, 0);
    }
    FrontEndTexturePageView = 0;
}

}  // namespace
