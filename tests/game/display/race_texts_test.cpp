// The race display's time and number texts, the position plate and the panel tags.
#include "game/display/race_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "game/display/race_display.h"
#include "tests/support/hud_frame.h"

namespace {

using hud_test::HasSprite;
using hud_test::Sprites;

// Each row calls one formatter through a function pointer and compares the text by content. The
// rows sit on both sides of the limits: a lap time turns to dashes at 600000 ms, while a race time
// goes on to 10:00.000 and gains an hours part at 3600000.
TEST(RaceTextsTest, FormattersGiveTheDisplaysTexts) {
    struct Case {
        const char* (*format)(int32_t);
        int32_t value;
        const char* text;
    };
    // Worked rows: 65432 ms is 1 minute, 5 seconds and 432 ms, so "1:05.432". The short form cuts
    // digits off and does not round, so 9999 gives "9.9". The signed form shows the opposite sign,
    // -1500 as "+1.500", and zero takes the minus. The lowest int32_t has no positive counterpart
    // and gives dashes. Small numbers are held to 0 to 999.
    const Case cases[] = {
        {FormatLapTime, 65432, "1:05.432"},
        {FormatLapTime, 12345, "12.345"},
        {FormatLapTime, 5123, "5.123"},
        {FormatLapTime, 599999, "9:59.999"},
        {FormatLapTime, 600000, "-:--.---"},
        {FormatLapTime, -5, "0.000"},
        {FormatLapTime, 0, "0.000"},
        {FormatLapTime, 9999, "9.999"},
        {FormatLapTime, 10000, "10.000"},
        {FormatLapTime, 60000, "1:00.000"},
        {FormatLapTime, 61007, "1:01.007"},
        {FormatLapTimeShort, 9999, "9.9"},
        {FormatLapTimeShort, 10000, "10.0"},
        {FormatLapTimeShort, 60050, "1:00.0"},
        {FormatLapTimeShort, 599999, "9:59.9"},
        {FormatLapTimeShort, -7, "0.0"},
        {FormatRaceTime, 599999, "9:59.999"},
        {FormatRaceTime, 600000, "10:00.000"},
        {FormatRaceTime, 3600000, "1H0:00.000"},
        {FormatRaceTime, 3599999, "59:59.999"},
        {FormatLapTimeShort, 65432, "1:05.4"},
        {FormatLapTimeShort, 5123, "5.1"},
        {FormatLapTimeShort, 59999, "59.9"},
        {FormatLapTimeShort, 600000, "-:--.---"},
        {FormatRaceTime, 3723456, "1H2:03.456"},
        {FormatRaceTime, 754321, "12:34.321"},
        {FormatRaceTime, 5000, "0:05.000"},
        {FormatRaceTime, -1, "0:00.000"},
        // From ten hours on every digit of the hours, not a character past '9'.
        {FormatRaceTime, 36000000, "10H0:00.000"},
        {FormatRaceTime, 2147483647, "596H31:23.647"},
        {FormatSignedTime, 0, "-0.000"},
        {FormatSignedTime, -1500, "+1.500"},
        {FormatSignedTime, 2250, "-2.250"},
        {FormatSignedTime, -2147483647 - 1, "+-:--.---"},
        {FormatSmallNumber, 0, "0"},
        {FormatSmallNumber, 7, "7"},
        {FormatSmallNumber, 40, "40"},
        {FormatSmallNumber, 105, "105"},
        {FormatSmallNumber, 100, "100"},
        {FormatSmallNumber, 10, "10"},
        {FormatSmallNumber, 9, "9"},
        {FormatSmallNumber, 999, "999"},
        {FormatSmallNumber, 1000, "999"},
        {FormatSmallNumber, -3, "0"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.format(c.value), c.text) << c.value;
}

// Both pointers are taken before either text is checked. With one buffer between the two
// formatters, the second call would overwrite the first and lap would read "12:34.321".
TEST(RaceTextsTest, EachFormatterKeepsItsOwnBuffer) {
    const char* lap = FormatLapTime(5123);
    const char* race = FormatRaceTime(754321);
    EXPECT_STREQ(lap, "5.123");
    EXPECT_STREQ(race, "12:34.321");
}

class PositionPlateTest : public hud_test::HudTest {};

// A label that would run past the right edge of the display is moved back to end on it; one
// that fits stays where it was put.
TEST_F(PositionPlateTest, ALabelPastTheRightEdgeIsMovedBackOntoTheScreen) {
    // Starting at 310 leaves only 10 units before the edge at 320, less than the label needs.
    const StringNode* late = AddHudText(TimingFont, "LAST LAP", 310, 100, 255, 255, 255, TEXT_LEFT);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->X + hud_test::Width(late), 320);
    const StringNode* fits = AddHudText(TimingFont, "LAST LAP", 10, 120, 255, 255, 255, TEXT_LEFT);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->X, 10);
}

// The plate comes first, then the digits from left to right, digit d being frame Number0 + d. A
// lone digit stands 9 to the right of the plate's x; two digits stand 15 apart, starting at x for
// the tens digit 1 and at x + 1 for 26.
TEST_F(PositionPlateTest, ThePlateShowsThePositionsDigits) {
    const int32_t plate = RaceSpriteFrames.FirstPlace, n0 = RaceSpriteFrames.Number0;
    struct Case {
        int32_t position;
        std::vector<hud_test::DrawnSprite> sprites;  // frame, x, y
    };
    const Case cases[] = {
        {1, {{plate, 24, 185}, {n0 + 1, 33, 188}}},
        {9, {{plate, 24, 185}, {n0 + 9, 33, 188}}},
        {10, {{plate, 24, 185}, {n0 + 1, 24, 188}, {n0 + 0, 39, 188}}},
        {19, {{plate, 24, 185}, {n0 + 1, 24, 188}, {n0 + 9, 39, 188}}},
        {26, {{plate, 24, 185}, {n0 + 2, 25, 188}, {n0 + 6, 40, 188}}},
    };
    for (const Case& c : cases) {
        Clear();
        DrawPositionNumber(24, 185, c.position);
        const auto drawn = Sprites();
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // sprites by the drawn count.
        ASSERT_EQ(drawn.size(), c.sprites.size()) << c.position;
        for (size_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k].frame, c.sprites[k].frame) << c.position << " sprite " << k;
            EXPECT_EQ(drawn[k].x, c.sprites[k].x) << c.position << " sprite " << k;
            EXPECT_EQ(drawn[k].y, c.sprites[k].y) << c.position << " sprite " << k;
        }
        EXPECT_TRUE(hud_test::Strings().empty());
    }
}

// The digits stand side by side on the plate, none over another or over its edge.
TEST_F(PositionPlateTest, TheDigitsFitSideBySideOnThePlate) {
    for (const int32_t position : {1, 8, 10, 17, 20, 26}) {
        Clear();
        DrawPositionNumber(24, 185, position);
        const auto drawn = Sprites();
        // Without at least one digit after the plate, the loop below would check nothing and pass.
        ASSERT_GE(drawn.size(), 2u);
        const hud_test::DrawnSprite& plate = drawn[0];
        for (size_t k = 1; k < drawn.size(); ++k) {
            EXPECT_GE(drawn[k].left, plate.left) << position;
            EXPECT_LE(drawn[k].right, plate.right) << position;
            EXPECT_GE(drawn[k].top, plate.top) << position;
            EXPECT_LE(drawn[k].bottom, plate.bottom) << position;
            // The sprite before the first digit is the plate itself, so neighbours are compared
            // from the second digit on. Touching edges are allowed.
            if (k > 1) {
                EXPECT_LE(drawn[k - 1].right, drawn[k].left) << position;
            }
        }
    }
    // The last position of the loop, 26, is still drawn here.
    Show("plate_26");
}

TEST_F(PositionPlateTest, ARetiredCarsPlateSaysDnfInBlack) {
    SelectFont(MainFont);
    // A position of -1 stands for a retired car. The plate is still drawn, but a string takes the
    // place of the digit sprites, 5 right of and 10 below the plate's corner.
    DrawPositionNumber(24, 185, -1);
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.FirstPlace, 24, 185));
    EXPECT_EQ(Sprites().size(), 1u) << "no digits";
    StringNode* dnf = hud_test::Find(MainFont, "DNF");
    ASSERT_NE(dnf, nullptr);
    EXPECT_EQ(dnf->X, 29);
    EXPECT_EQ(dnf->Y, 195);
    EXPECT_EQ(dnf->R + dnf->G + dnf->B, 0);
    // The black belongs to the string alone: a text colour left at black would carry over to later
    // text.
    EXPECT_EQ(TextR, 240) << "the text colour is left as it was";
    Show("dnf_plate");
}

TEST_F(PositionPlateTest, TheTagsStandUnderThePanel) {
    DrawPanelTags();
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.TagA, 80, 220));
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.TagB, 160, 220));
    // This covers whatever was drawn, and the two checks above ensure that the list is not empty.
    for (const auto& s : Sprites()) EXPECT_EQ(s.transparency, 255);
}

}  // namespace
