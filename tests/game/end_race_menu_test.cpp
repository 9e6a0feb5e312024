// The end-of-race menu: its items and first cursor after a single race and after a series' last
// round, the exit code of each choice, REPLAY RACE without a replay, a second Cross in the fade,
// either player's pad, and the page that ends at once in a demo.
#include "game/end_race_menu.h"

#include <gtest/gtest.h>

#include "game/race_display.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "tests/game/menu_steps.h"

namespace {

using hud_test::Find;
using menu_test::Press;
using menu_test::RingTurns;

// Each test starts from a race that is over, with a replay recorded and a round that is not the
// last, and changes only what its case needs.
class EndRaceMenuTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        PauseState = 0;  // the race is over: either player's pad
        // The flag is a global that outlives the test, so its old value is kept here for TearDown
        // to put back.
        recorded_ = ReplayRecorded.load();
        ReplayRecorded = 1;
        // Round 3 of 17 keeps a series short of its end; the last-round test raises Round to 17 to
        // meet Rounds.
        GameVars.Round = 3;
        GameVars.Rounds = 17;
    }
    void TearDown() override {
        ReplayRecorded = recorded_;
        MenuTest::TearDown();
    }
    // Runs a frame before searching, so the answer reflects the menu's present state and language.
    static bool Shows(const char* text) {
        Frame();
        return Find(TimingFont, text) != nullptr;
    }
    uint16_t recorded_ = 0;
};

TEST_F(EndRaceMenuTest, AfterASingleRaceTheCursorStartsOnRestartAndWrapsUpwards) {
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Cursor, 2);
    EXPECT_EQ(InRaceMenu.Last, 2);
    EXPECT_TRUE(Shows("MAIN MENU"));
    EXPECT_TRUE(Shows("REPLAY RACE"));
    EXPECT_TRUE(Shows("RESTART RACE"));
    // From item 2, up gives 1, then 0, then wraps to Last, which is 2.
    for (const int next : {1, 0, 2}) {
        Press(PAD_UP);
        EXPECT_EQ(InRaceMenu.Cursor, next);
    }
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
}

TEST_F(EndRaceMenuTest, AfterASeriesLastRoundOnlyContinueAndReplayAreOffered) {
    GameVars.RaceType = RACE_CHAMPIONSHIP;
    GameVars.Round = 17;
    // This language words CONTINUE as NEXT ROUND and the return item as MAIN MENU, so the absence
    // check below must look for that wording.
    GameVars.Language = 5;
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Last, 1);
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    EXPECT_TRUE(Shows("NEXT ROUND"));
    EXPECT_FALSE(Shows("MAIN MENU"));  // the sixth language's RETURN TO FRONTEND
    Press(PAD_DOWN);
    EXPECT_EQ(InRaceMenu.Cursor, 0);

    // One round short of the last, the return item is offered again and the cursor opens on item
    // 0, CONTINUE.
    GameVars.Round = 16;
    GameVars.Language = 0;
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_TRUE(Shows("RETURN TO FRONTEND"));
}

TEST_F(EndRaceMenuTest, EachChoiceSetsItsExitAndFadesOut) {
    // The exit depends on race type as well as item: item 2 restarts a single race but quits a
    // championship. Neighbouring rows expect different exits, so one left over from the row before
    // cannot pass.
    const struct {
        uint16_t type;
        int16_t item;
        uint16_t exit;
    } cases[] = {
        {RACE_SINGLE, 0, RACE_EXIT_QUIT},         {RACE_SINGLE, 1, RACE_EXIT_REPLAY},
        {RACE_SINGLE, 2, RACE_EXIT_RESTART},      {RACE_LADDER, 0, RACE_EXIT_CONTINUE},
        {RACE_CHAMPIONSHIP, 1, RACE_EXIT_REPLAY}, {RACE_CHAMPIONSHIP, 2, RACE_EXIT_QUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " item " << c.item);
        GameVars.RaceType = c.type;
        // The previous case left the fade at -16, and a choice made during a fade is ignored.
        FadeSpeed = 0;
        EndRaceMenuPrepare();
        // Set after the prepare call, which places the cursor itself.
        InRaceMenu.Cursor = c.item;
        const RingTurns before = RingTurns::Now();
        // Items 0 and 2 are chosen on pad 0, item 1 on pad 1.
        Press(PAD_FACE_DOWN, c.item & 1);  // either player's pad
        EXPECT_EQ(GameVars.RaceExit, c.exit);
        EXPECT_EQ(FadeSpeed, -16);
        EXPECT_NE(SelectRing.Index, before.select);
    }
}

TEST_F(EndRaceMenuTest, WithoutAReplayReplayRaceIsGreyAndRefusedWithTheRacesOwnSound) {
    ReplayRecorded = 0;
    EndRaceMenuPrepare();
    InRaceMenu.Cursor = 0;  // REPLAY RACE not highlighted: plain grey
    Frame();
    const StringNode* replay = Find(TimingFont, "REPLAY RACE");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->R, 64);
    // Moves from item 0 to REPLAY RACE before the ring snapshot, so that only the refused press is
    // measured.
    Press(PAD_DOWN);
    const RingTurns before = RingTurns::Now();
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
    EXPECT_EQ(FadeSpeed, 0);
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    EXPECT_NE(RefuseRing.Index, before.refuse);
    // The menus never sound a front-end voice.
    EXPECT_EQ(ClickRing.Index, before.click);
    EXPECT_EQ(MoveRing.Index, before.move);
    EXPECT_EQ(SelectRing.Index, before.select);
}

TEST_F(EndRaceMenuTest, ASecondCrossWhileTheScreenFadesChangesNothing) {
    EndRaceMenuPrepare();
    InRaceMenu.Cursor = 0;
    Press(PAD_FACE_DOWN);
    ASSERT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    const RingTurns before = RingTurns::Now();
    // If input still counted, down would move the cursor from 0 to 1 and Cross would then turn the
    // exit into a replay.
    Press(PAD_DOWN, 1);
    Press(PAD_FACE_DOWN, 1);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_EQ(SelectRing.Index, before.select);
}

TEST_F(EndRaceMenuTest, APageWithNoTimeToWaitEndsAtOnceBackToTheMenus) {
    GameVars.IdleReload = 0;  // a demo's pages
    // No button is pressed: the call itself must return with the exit set and both menu handlers
    // back to NoMenuHandler.
    EndRaceMenuSetup();
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(InRaceMenu.Select, NoMenuHandler);
    EXPECT_EQ(InRaceMenu.Draw, NoMenuHandler);
}

}  // namespace
