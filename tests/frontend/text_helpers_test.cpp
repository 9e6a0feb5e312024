// The small text helpers: record times, initials, upper-casing and the team-and-engine line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/engine/text_helpers.h"
#include "race/rosters.h"

namespace {

// Runs the text helpers at the edges of their ranges and compares the results with literal text.
// Output buffers start filled with 'x', so a byte written past the promised length shows.
TEST(TextHelpersTest, RecordTimesHaveOneMinuteDigitAndStopAtTheLongestTheyCanShow) {
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {
        {83456, "1:23.456"}, {599999, "9:59.999"}, {0, "0:00.000"},
        {60000, "1:00.000"}, {9, "0:00.009"},
        // Past the form's one minute digit: the longest time it holds, never a non-digit.
        {600000, "9:59.999"}, {4000000000u, "9:59.999"},
    };
    for (const auto& c : cases) {
        char text[12];
        std::memset(text, 'x', sizeof text);
        FormatRecordTime(text, c.ms);
        EXPECT_STREQ(text, c.text) << c.ms;
        // Eight characters and the terminator fill indexes 0 to 8.
        EXPECT_EQ(text[9], 'x') << "nine bytes only";
    }
}

TEST(TextHelpersTest, InitialsAreThreeCharactersWhateverTheyHold) {
    // The zero inside the source catches a copy that stops at a string's end.
    const char source[] = {'A', '\0', 'C', 'D'};
    char out[5];
    std::memset(out, 'x', sizeof out);
    CopyInitials(out, source);
    EXPECT_EQ(std::string(out, 4), std::string("A\0C\0", 4));
    EXPECT_EQ(out[4], 'x');
}

TEST(TextHelpersTest, UpperCasingChangesOnlyTheSmallLetters) {
    char text[] = "scr_home 2a{z}";
    // Two char pointers compare by address: the text is changed in place and its own pointer
    // returned.
    EXPECT_EQ(MakeUpperCase(text), text);
    EXPECT_STREQ(text, "SCR_HOME 2A{Z}");
}

TEST(TextHelpersTest, TheTeamLineNamesTheTeamAndItsEngine) {
    InitTeamRoster();
    const std::string expected = std::string(TeamRoster[3].Name) + " " + TeamRoster[3].Engine;
    EXPECT_EQ(GetTeamAndEngine(3), expected);
    // The nearest indexes outside the roster on either side give an empty text, not a null.
    EXPECT_STREQ(GetTeamAndEngine(-1), "");
    EXPECT_STREQ(GetTeamAndEngine(TEAM_COUNT), "");
}

}  // namespace
