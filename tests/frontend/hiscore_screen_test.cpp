// The menus' hiscore screen on the default menu script: the page of each button from the record's
// tables, empty and untrusted rows, the exit page, and the page selectors' steps.
#include "frontend/screens/hiscore_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/page_selectors.h"
#include "frontend/screens/screen_functions.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/rosters.h"
#include "tests/support/menu_screens.h"
#include "tools/default_menus.h"

namespace {

// Each test starts on the hiscore screen already entered, with default tables and every selector
// at 0. A test then changes the record or a selector, calls Show to rebuild the page for one
// button, and reads the text back by its screen position.
class HiscoreScreenTest : public testing_support::MenuScreensTest {
protected:
    void SetUp() override {
        // A fatal failure inside a helper returns only from that helper; the wrapper makes SetUp
        // stop there too.
        ASSERT_NO_FATAL_FAILURE(StartMenuScreens());
        FrontEndSound = SilentFrontEndSound();
        ASSERT_NO_FATAL_FAILURE(LinkMenus());
        ScreenEngineState.EnterDelay = 0;
        ScreenEngineState.CircuitCount = 17;
        SetupRosters();
        InitFrontEndContent();
        // Set again so that every test starts from 17 circuits, whatever the content set-up leaves
        // in the count.
        ScreenEngineState.CircuitCount = 17;
        InitHiscores();
        // The selectors are globals, so a value from an earlier test would otherwise pick another
        // table here.
        HiscoreArcadeCircuit = HiscoreGpCircuit = HiscoreChampSet = HiscoreLadderSet = 0;
        CurrentScreen = FindScreen(FindSymbolNumber("scr_hiscore"));
        ASSERT_NE(CurrentScreen, nullptr);
        // The flag is up for this one update only; the updates made by Show then run as on a
        // screen already open.
        ScreenEngineState.Entering = 1;
        update_hiscore(0, 0, 0);
        ScreenEngineState.Entering = 0;
    }
    void TearDown() override {
        CurrentScreen = nullptr;
        StopMenuScreens();
    }
    void Show(const char* button) {
        CurrentScreen->Selected = FindSymbolNumber(button);
        update_hiscore(0, 0, 0);
        UpdateStrings();
    }
    // A row's four columns: place, initials, result, team.
    static std::string Row(int i) {
        // Rows are 10 apart from 91, so row 0 is read at 91 and row 7 at 161.
        const int y = 91 + 10 * i;
        return At(287, y) + "|" + At(306, y) + "|" + At(350, y) + "|" + At(450, y);
    }
};

// Event 1 steps back and event 2 forward. With 17 circuits the indices run 0 to 16, so forward
// from 16 gives 0 and back from 0 gives 16; with 18, index 17 joins the ring. Events 3 and 6 leave
// the selector alone.
TEST_F(HiscoreScreenTest, TheCircuitSelectorsWrapOverTheCircuitsOffered) {
    const struct {
        int circuits;
        int16_t from;
        uint32_t event;
        int16_t to;
    } cases[] = {{17, 16, 2, 0}, {17, 0, 1, 16}, {17, 5, 2, 6}, {18, 16, 2, 17},
                 {18, 17, 2, 0}, {18, 0, 1, 17}, {17, 4, 6, 4}, {17, 4, 3, 4}};
    for (const auto& c : cases) {
        ScreenEngineState.CircuitCount = static_cast<uint16_t>(c.circuits);
        using Step = void (*)(uint32_t, uint32_t, uint32_t);
        const std::pair<int16_t*, Step> selectors[] = {{&HiscoreArcadeCircuit, hiscr_arc},
                                                       {&HiscoreGpCircuit, hiscr_gp}};
        for (auto [selector, function] : selectors) {
            *selector = c.from;
            // Cleared before each step, so a flash left by the previous case can't pass for this
            // one's.
            ScreenEngineState.ArrowFlashLeft = ScreenEngineState.ArrowFlashRight = 0;
            function(c.event, 0, 0);
            EXPECT_EQ(*selector, c.to) << c.circuits << " " << c.from << " " << c.event;
            EXPECT_EQ(ScreenEngineState.ArrowFlashLeft, c.event == 1 ? 1 : 0);
            EXPECT_EQ(ScreenEngineState.ArrowFlashRight, c.event == 2 ? 1 : 0);
        }
    }
}

// There are just two rule sets, so a step in either direction lands on the other one.
TEST_F(HiscoreScreenTest, TheRuleSetSelectorsToggleOnEitherArrow) {
    for (uint32_t event : {1u, 2u}) {
        HiscoreChampSet = HiscoreLadderSet = 0;
        hiscr_champ(event, 0, 0);
        hiscr_ladder(event, 0, 0);
        EXPECT_EQ(HiscoreChampSet, 1);
        EXPECT_EQ(HiscoreLadderSet, 1);
        hiscr_champ(event, 0, 0);
        EXPECT_EQ(HiscoreChampSet, 0);
    }
    // The last pass toggled the ladder selector once from 0, so it stands at 1, and event 6 must
    // not change it.
    hiscr_ladder(6, 0, 0);
    EXPECT_EQ(HiscoreLadderSet, 1);
}

// The record's track is taken only if its index is below the circuit count; otherwise the pages
// start on circuit 0. Track 17 is thus refused with 17 circuits but accepted with 18.
TEST_F(HiscoreScreenTest, TheLapPagesStartOnACircuitThatIsOffered) {
    const struct {
        uint8_t track;
        int circuits;
        int16_t start;
    } cases[] = {{TRACK_NONE, 17, 0}, {17, 17, 0}, {17, 18, 17}, {40, 18, 0}, {6, 17, 6}};
    for (const auto& c : cases) {
        record.Track = c.track;
        ScreenEngineState.CircuitCount = static_cast<uint16_t>(c.circuits);
        ResetHiscoreSelectors();
        EXPECT_EQ(HiscoreArcadeCircuit, c.start) << int{c.track};
        EXPECT_EQ(HiscoreGpCircuit, c.start) << int{c.track};
    }
}

TEST_F(HiscoreScreenTest, ALapPageShowsItsCircuitsRows) {
    HiscoreRow& row = record.Hiscores.ArcadeLaps[3][0];
    std::memcpy(row.Initials, "KES", 3);
    // In milliseconds: 60,000 make the minute and 23,456 remain, shown as 1:23.456.
    row.LapTime = 83456;
    row.Driver = 0;
    HiscoreArcadeCircuit = 3;
    Show("hiscore_arcade");
    EXPECT_EQ(At(414, 46), "ARCADE BEST LAPS");
    EXPECT_EQ(At(414, 60), std::string(CircuitInfoTable[3].Country));
    EXPECT_EQ(Row(0), std::string("1|KES|1:23.456|") + TeamRoster[DriverRoster[0].Team].Name);
    EXPECT_EQ(ModeAt(287, 91), WIDGET_BRIGHT);
}

// Index 17 exists only with a count of 18. Its default rows hold driver 0, a valid roster entry,
// yet the team column must show dashes because the row has no time.
TEST_F(HiscoreScreenTest, TheBonusCircuitsEmptyRowsShowPlaceAndDashes) {
    ScreenEngineState.CircuitCount = 18;
    HiscoreGpCircuit = 17;
    Show("hiscore_gp");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Row(i), std::to_string(i + 1) + "|---| |---") << i;
}

TEST_F(HiscoreScreenTest, TheSeriesPagesShowBothScores) {
    // Selector value 1 picks the Grand Prix table and 0 the Arcade one, on both series pages.
    HiscoreChampSet = 1;
    Show("hiscore_champ");
    EXPECT_EQ(At(414, 46), "CHAMPIONSHIP RESULTS");
    EXPECT_EQ(At(414, 60), "GRAND PRIX MODE");
    EXPECT_EQ(At(350, 91), "1 / 90 pts");
    HiscoreLadderSet = 0;
    Show("hiscore_ladder");
    EXPECT_EQ(At(414, 60), "ARCADE MODE");
    EXPECT_EQ(At(350, 91), "3 / 45 pts");
}

TEST_F(HiscoreScreenTest, RowsReadFromASlotAreShownSafely) {
    HiscoreRow& row = record.Hiscores.ArcadeLaps[0][1];
    // Copied by length, since the middle byte is a zero that would end a string copy. Each of the
    // three bytes is outside A to Z and the dash, so each shows as a question mark.
    std::memcpy(row.Initials, "a\0%", 3);
    // Past the 35 drivers of the roster, so no team can be looked up and dashes stand in.
    row.Driver = 200;
    row.LapTime = 700000;  // past the form's one minute digit
    Show("hiscore_arcade");
    EXPECT_EQ(Row(1), "2|???|9:59.999|---");
}

// Blank columns hold one space each, not an empty string, which is why Row gives spaces between
// its bars.
TEST_F(HiscoreScreenTest, TheExitPageBlanksTheRowsAndMovesTheArrowsOff) {
    Show("hiscore_exit");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Row(i), " | | | ") << i;
        EXPECT_EQ(ModeAt(306, 91 + 10 * i), WIDGET_DIM);
    }
    // Both arrows beyond the screen's edges: 277 + 600 and 526 - 600.
    int offScreen = 0;
    for (const PagePicture& p : PagePictures)
        if (p.Name[0] != '\0' && (p.X == 877 || p.X == -74)) ++offScreen;
    EXPECT_EQ(offScreen, 2);
    // Leaving the exit button must fill the rows again from the tables.
    Show("hiscore_arcade");
    EXPECT_NE(Row(0), " | | | ");
}

}  // namespace
