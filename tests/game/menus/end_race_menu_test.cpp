// The end-of-race menu: its items and first cursor after a single race and after a series' last
// round, the exit code of each choice, REPLAY RACE without a replay, a second Cross in the fade,
// either player's pad; and the same run as a player meets it, on the page runner with the keys,
// and the page that ends at once in a demo. KESTREL_END_MENU_PNG_DIR=DIR keeps the menu of each
// page run as DIR/end_menu_<name>.png.
#include "game/menus/end_race_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/display/race_display.h"
#include "host/headless/display_controls.h"
#include "host/keyboard.h"
#include "platform/key_presets.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "tests/support/menu_steps.h"
#include "tests/support/pages_frame.h"

namespace {

using hud_test::Find;
using menu_test::Press;
using menu_test::RingTurns;

class EndRaceMenuTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        PauseState = 0;  // the race is over: either player's pad
        recorded_ = ReplayRecorded.load();
        ReplayRecorded = 1;
        GameVars.Round = 3;
        GameVars.Rounds = 17;
    }
    void TearDown() override {
        ReplayRecorded = recorded_;
        MenuTest::TearDown();
    }
    static bool Shows(const char* text) {
        Frame();
        return Find(TimingFont, text) != nullptr;
    }
    uint16_t recorded_ = 0;
};

// After a single race the menu opens on RESTART RACE; up moves to REPLAY RACE, up again to MAIN
// MENU, and up again wraps to RESTART RACE.
TEST_F(EndRaceMenuTest, AfterASingleRaceTheCursorStartsOnRestartAndWrapsUpwards) {
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Cursor, 2);
    EXPECT_EQ(InRaceMenu.Last, 2);
    EXPECT_TRUE(Shows("MAIN MENU"));
    EXPECT_TRUE(Shows("REPLAY RACE"));
    EXPECT_TRUE(Shows("RESTART RACE"));
    for (const int next : {1, 0, 2}) {
        Press(PAD_UP);
        EXPECT_EQ(InRaceMenu.Cursor, next);
    }
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
}

// After a series' last round only CONTINUE and REPLAY RACE are offered, REPLAY RACE highlighted;
// down from it wraps to CONTINUE. Before the last round the cursor starts on CONTINUE.
TEST_F(EndRaceMenuTest, AfterASeriesLastRoundOnlyContinueAndReplayAreOffered) {
    GameVars.RaceType = RACE_CHAMPIONSHIP;
    GameVars.Round = 17;
    GameVars.Language = 5;
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Last, 1);
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    EXPECT_TRUE(Shows("NEXT ROUND"));
    EXPECT_FALSE(Shows("MAIN MENU"));  // the sixth language's RETURN TO FRONTEND
    Press(PAD_DOWN);
    EXPECT_EQ(InRaceMenu.Cursor, 0);

    GameVars.Round = 16;
    GameVars.Language = 0;
    EndRaceMenuPrepare();
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_TRUE(Shows("RETURN TO FRONTEND"));
}

TEST_F(EndRaceMenuTest, EachChoiceSetsItsExitAndFadesOut) {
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
        FadeSpeed = 0;
        EndRaceMenuPrepare();
        InRaceMenu.Cursor = c.item;
        const RingTurns before = RingTurns::Now();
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
    Press(PAD_DOWN, 1);
    Press(PAD_FACE_DOWN, 1);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_EQ(SelectRing.Index, before.select);
}

// The menu on the page runner, with the input tick running and this machine's keys scripted: the
// presses reach the menu once each, as a player's do.
class EndRaceMenuPageTest : public pages_test::PageLoopTest {
protected:
    // One press of the script: the key, held for a few frames once the menu is fully shown (or,
    // `inFade`, briefly, while the screen fades out after a choice).
    struct Press {
        uint8_t key;
        bool inFade = false;
    };
    // What the run saw: the cursor after each press, the texts of the menu fully shown, the
    // frames run, whether the page was ever fully shown, and the menu sounds played.
    struct Seen {
        std::vector<int16_t> cursors;
        std::vector<std::string> texts;
        std::string outside;        // a text off the screen, or ""
        bool onPromptPage = false;  // the menu's frame ran as a prompt page's draw callback
        int32_t frames = 0;
        bool shown = false;
        int32_t cursorSounds = 0, selectSounds = 0, refuseSounds = 0;
        int32_t releasedInFade = 0;  // presses let go while the screen still faded out
    };

    void SetUp() override {
        PageLoopTest::SetUp();
        saved_ = GameVars;
        recorded_ = ReplayRecorded.load();
        ReplayRecorded = 1;
        GameVars.Language = 0;
        GameVars.Session = SESSION_RACE;
        GameVars.RaceType = RACE_SINGLE;
        GameVars.Round = 3;
        GameVars.Rounds = 17;
        GameVars.IdleReload = 0xFFFFFFFFu;
        GameVars.RaceExit = RACE_EXIT_NONE;
        InitButtonRepeat(9, 4);
        // Player 2 paused the race last (to retire, say): the menu still takes either pad.
        PauseState = 2;
        host::SetExecuteObserver(Executed, this);
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        InRaceMenu.Draw = InRaceMenu.Select = NoMenuHandler;
        PauseState = 0;
        Quit = 0;
        ReplayRecorded = recorded_;
        GameVars = saved_;
        PageLoopTest::TearDown();
    }

    // Runs the menu with the script; with KESTREL_END_MENU_PNG_DIR=DIR set, the menu fully shown
    // before the first press is kept as DIR/end_menu_<name>.png.
    const Seen& Run(std::vector<Press> script, const std::string& name) {
        seen_ = Seen{};
        next_ = 0;
        down_ = up_ = settled_ = 0;
        keep_ = false;
        script_ = std::move(script);
        name_ = name;
        current_ = this;
        rings_ = RingTurns::Now();
        EndRaceMenuSetup();
        host::SetKeyDown(held_, false);
        return seen_;
    }

private:
    static constexpr int32_t SETTLE = 6, DOWN = 4, UP = 4, LIMIT = 1000;

    static bool FullyShown() { return FadeLevel == 255 && FadeSpeed == 0; }

    // The menu's page frame as the runner calls it, and what it drew once the menu is fully
    // shown.
    static void RecordingFrame() {
        EndRaceMenuFrame();
        Seen& seen = current_->seen_;
        if (!FullyShown() || seen.shown) return;
        seen.shown = true;
        for (const InRaceLabel* label : {&LABEL_MAIN_MENU, &LABEL_REPLAY_RACE, &LABEL_RESTART_RACE,
                                         &LABEL_CONTINUE, &LABEL_RETURN_TO_FRONTEND}) {
            const char* text = LabelText(*label);
            if (hud_test::Find(TimingFont, text) != nullptr) seen.texts.push_back(text);
        }
        seen.outside = pages_test::TextOutsideTheScreen();
        current_->keep_ = true;
    }

    // Once per displayed frame (the card's first execute of it): the sounds played since the
    // last, and the script's keys.
    void Frame() {
        ++seen_.frames;
        if (seen_.frames > LIMIT) Quit = 1;  // a script that no longer moves ends the page
        if (seen_.frames == 1) {
            seen_.onPromptPage =
                GameVars.PageDraw == EndRaceMenuFrame && GameVars.PageMode == PAGE_PROMPT;
            GameVars.PageDraw = RecordingFrame;
        }
        const RingTurns now = RingTurns::Now();
        seen_.cursorSounds += now.cursor != rings_.cursor;
        seen_.selectSounds += now.select != rings_.select;
        seen_.refuseSounds += now.refuse != rings_.refuse;
        rings_ = now;
        // The frame just shown is the first with the menu fully drawn.
        if (keep_) {
            keep_ = false;
            const char* dir = std::getenv("KESTREL_END_MENU_PNG_DIR");
            if (dir != nullptr && host::RecentFrame(0) != nullptr)
                host::WriteFramePng(*host::RecentFrame(0),
                                    std::string(dir) + "/end_menu_" + name_ + ".png");
        }
        if (down_ > 0) {
            if (--down_ == 0) {
                host::SetKeyDown(held_, false);
                seen_.releasedInFade += FadeSpeed < 0;
                up_ = script_[next_ - 1].inFade ? 1 : UP;
            }
            return;
        }
        if (up_ > 0) {
            if (--up_ == 0) seen_.cursors.push_back(InRaceMenu.Cursor);
            return;
        }
        if (next_ >= script_.size()) return;
        const Press& p = script_[next_];
        const bool ready = p.inFade ? FadeSpeed < 0 : FullyShown();
        if (!ready || ++settled_ < (p.inFade ? 1 : SETTLE)) return;
        settled_ = 0;
        held_ = p.key;
        host::SetKeyDown(held_, true);
        down_ = p.inFade ? 2 : DOWN;
        ++next_;
    }
    static void Executed(const uint8_t*, uint32_t, void* user) {
        auto* test = static_cast<EndRaceMenuPageTest*>(user);
        const uint64_t n = host::PresentedFrameCount();
        if (n == test->lastFrame_) return;
        test->lastFrame_ = n;
        test->Frame();
    }

    GameVarsBlock saved_{};
    uint16_t recorded_ = 0;
    std::vector<Press> script_;
    std::string name_;
    Seen seen_;
    size_t next_ = 0;
    int32_t down_ = 0, up_ = 0, settled_ = 0;
    uint8_t held_ = KEY_RETURN;
    uint64_t lastFrame_ = 0;
    RingTurns rings_{};
    bool keep_ = false;
    inline static EndRaceMenuPageTest* current_ = nullptr;
};

// After a single race: RESTART RACE highlighted, up to REPLAY RACE, MAIN MENU and round to
// RESTART RACE again, one step a press; ENTER chooses once and the page fades out.
TEST_F(EndRaceMenuPageTest, AfterASingleRaceEachPressMovesOnceAndEnterRestartsTheRace) {
    const Seen& seen = Run({{KEY_UP}, {KEY_UP}, {KEY_UP}, {KEY_RETURN}}, "single_race");
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"MAIN MENU", "REPLAY RACE", "RESTART RACE"}));
    ASSERT_EQ(seen.cursors.size(), 4u);
    EXPECT_EQ(seen.cursors, (std::vector<int16_t>{1, 0, 2, 2}));
    EXPECT_TRUE(seen.onPromptPage);
    EXPECT_EQ(seen.outside, "");
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_RESTART);
    EXPECT_EQ(seen.cursorSounds, 3);
    EXPECT_EQ(seen.selectSounds, 1);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(InRaceMenu.Select, NoMenuHandler);
    EXPECT_EQ(InRaceMenu.Draw, NoMenuHandler);
    EXPECT_EQ(MenuInputMode.load(), 0);
}

// ENTER at once takes the item the menu opens on: RESTART RACE after a single race, CONTINUE in
// a championship or a ladder before its last round, REPLAY RACE after the last round.
TEST_F(EndRaceMenuPageTest, EnterAtOnceTakesTheItemTheMenuOpensOn) {
    const struct {
        uint16_t type;
        int16_t round;
        uint16_t exit;
    } cases[] = {
        {RACE_SINGLE, 3, RACE_EXIT_RESTART},
        {RACE_CHAMPIONSHIP, 3, RACE_EXIT_CONTINUE},
        {RACE_CHAMPIONSHIP, 17, RACE_EXIT_REPLAY},
        {RACE_LADDER, 11, RACE_EXIT_CONTINUE},
        {RACE_LADDER, 12, RACE_EXIT_REPLAY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " round " << c.round);
        GameVars.RaceExit = RACE_EXIT_NONE;
        PauseState = 2;
        GameVars.RaceType = c.type;
        GameVars.Round = c.round;
        GameVars.Rounds = c.type == RACE_LADDER ? 12 : 17;
        const Seen& seen = Run({{KEY_RETURN}}, "enter_" + std::to_string(c.type) + "_" +
                                                   std::to_string(c.round));
        EXPECT_TRUE(seen.onPromptPage);
        EXPECT_EQ(seen.cursorSounds, 0);
        EXPECT_EQ(GameVars.RaceExit, c.exit);
    }
}

// After a championship's last round: CONTINUE and REPLAY RACE only, REPLAY RACE highlighted;
// down wraps to CONTINUE.
TEST_F(EndRaceMenuPageTest, AfterTheLastRoundTwoItemsAreShownAndDownWrapsToContinue) {
    GameVars.RaceType = RACE_CHAMPIONSHIP;
    GameVars.Round = 17;
    const Seen& seen = Run({{KEY_DOWN}, {KEY_RETURN}}, "last_round");
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"REPLAY RACE", "CONTINUE"}));
    EXPECT_EQ(seen.cursors, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_CONTINUE);
}

// The longest wordings (Spanish, in a series) stay on the screen; CONTINUAR goes on.
TEST_F(EndRaceMenuPageTest, TheSpanishItemsOfASeriesStayOnTheScreen) {
    GameVars.RaceType = RACE_LADDER;
    GameVars.Rounds = 12;
    GameVars.Language = 3;
    const Seen& seen = Run({{KEY_RETURN}}, "spanish_series");
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"REPETICION DE LA CARRERA", "CONTINUAR",
                                                    "REGRESAR EL MENU PRINCIPAL"}));
    EXPECT_EQ(seen.outside, "");
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_CONTINUE);
}

// Without a replay ENTER on REPLAY RACE plays the refusal and the menu stays; MAIN MENU then
// leaves.
TEST_F(EndRaceMenuPageTest, ARefusedReplayLeavesTheMenuOnShow) {
    ReplayRecorded = 0;
    const Seen& seen = Run({{KEY_UP}, {KEY_RETURN}, {KEY_UP}, {KEY_RETURN}}, "no_replay");
    EXPECT_EQ(seen.cursors, (std::vector<int16_t>{1, 1, 0, 0}));
    EXPECT_EQ(seen.refuseSounds, 1);
    EXPECT_EQ(seen.selectSounds, 1);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
}

// ENTER again, and DOWN, while the screen fades out after a choice change nothing.
TEST_F(EndRaceMenuPageTest, ASecondEnterWhileTheScreenFadesChangesNothing) {
    const Seen& seen =
        Run({{KEY_UP}, {KEY_UP}, {KEY_RETURN}, {KEY_DOWN, true}, {KEY_RETURN, true}}, "fade");
    ASSERT_EQ(seen.cursors.size(), 5u);
    EXPECT_EQ(seen.releasedInFade, 3);  // the choice's ENTER, then DOWN and ENTER
    EXPECT_EQ(seen.cursors.back(), 0);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(seen.selectSounds, 1);
    EXPECT_EQ(seen.cursorSounds, 2);
}

// A page with no time to wait (a demo's) ends by itself at once, back to the menus.
TEST_F(EndRaceMenuPageTest, APageWithNoTimeToWaitEndsAtOnceBackToTheMenus) {
    GameVars.IdleReload = 0;  // a demo's pages
    const Seen& seen = Run({}, "demo");
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(InRaceMenu.Select, NoMenuHandler);
    EXPECT_EQ(InRaceMenu.Draw, NoMenuHandler);
    EXPECT_FALSE(seen.shown);
    EXPECT_LT(seen.frames, 120);
    EXPECT_EQ(FadeLevel, 0);
}

}  // namespace
