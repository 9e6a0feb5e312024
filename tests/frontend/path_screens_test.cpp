// The screens on the way to a race, run on the default menu script: what each shows from the
// record, the buttons each game allows, and what they keep consistent in the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "frontend/screens/home_link.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "game/display/view_camera.h"
#include "platform/fonts.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "tests/support/car.h"
#include "tests/support/menu_screens.h"
#include "tools/default_menus.h"

namespace {

using ScreenFunction = void (*)(uint32_t, uint32_t, uint32_t);

// Runs screen functions frame by frame without the main loop. A test fills the record, calls
// Enter, then uses Select, Run or a button function, and reads the page back by position through
// At, ModeAt and PictureAt.
class PathScreensTest : public testing_support::MenuScreensTest {
protected:
    void SetUp() override {
        // Stops the set-up when the menus cannot be started, as everything below needs them.
        ASSERT_NO_FATAL_FAILURE(StartMenuScreens());
        record.Language = 0;
        record.Round = ROUND_NONE;
        record.Laps = 50;
        record.Fuel[0] = record.Fuel[1] = 50;
        record.Team2 = 1;
        record.Driver2 = 2;
        record.SeasonRounds = 17;
        // Replaces the sound functions with silent ones. A test may put its own function into the
        // table, and TearDown puts the silent set back.
        FrontEndSound = SilentFrontEndSound();
        ASSERT_NO_FATAL_FAILURE(LinkMenus());
        ScreenEngineState.EnterDelay = 0;  // the screen stands, idle
        ScreenEngineState.IdleLimit = IDLE_LIMIT_LATER;
        // The rosters are set up before the content, after the menus are linked.
        SetupRosters();
        InitFrontEndContent();
        QuitPrompt = 0;
        LeaveCount = 0;
        // From here on the link, controller and hidden mode globals are put into a known state: no
        // link, machine 0, no joystick, and the controller type still to be taken from the
        // platform.
        Link.link = 0;
        MachineNumber = 0;
        JoystickPresent = 0;
        ControlMode = CONTROL_KEYBOARD;
        ControllerSyncPending = 1;
        std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
    }

    // These are globals that outlive the fixture, so a linked or joystick test must not leave its
    // state to the next one.
    void TearDown() override {
        FrontEndSound = SilentFrontEndSound();
        JoystickPresent = 0;
        ControlMode = CONTROL_KEYBOARD;
        Link.link = 0;
        MachineNumber = 0;
        StopMenuScreens();
    }

    // The default script and texts of a language.
    void Load(int language) {
        // The record's language is set along with the script, because screens also read it
        // directly while they draw.
        record.Language = static_cast<uint8_t>(language);
        LoadMenus(language);
    }

    // Makes the screen current and runs its entry frame, then `frames` more.
    void Enter(const char* screen, ScreenFunction function, int frames = 1) {
        // Makes the screen current before the function runs, since Run and FindButton both work on
        // CurrentScreen. A selection set beforehand is seen by the entry frame.
        CurrentScreen = FindScreen(FindSymbolNumber(screen));
        ASSERT_NE(CurrentScreen, nullptr) << screen;
        function_ = function;
        // Entering is raised for a single frame. With the default of one more frame, the checks
        // see the screen as it stands after its entry work.
        ScreenEngineState.Entering = 1;
        Run();
        ScreenEngineState.Entering = 0;
        for (int i = 0; i < frames; ++i) Run();
    }
    void Run() {
        // One frame: the screen function gets event 0 and the number of the selected button, then
        // UpdateStrings brings the texts up to date. Enter must have run first, as function_ is
        // null until then.
        function_(0, 0, static_cast<uint32_t>(CurrentScreen->Selected));
        UpdateStrings();
    }
    void Select(const char* button) {
        // Sets the selection directly, without a key press, so disabled buttons can be selected
        // too. It also runs one frame, which counts for timers.
        CurrentScreen->Selected = FindSymbolNumber(button);
        Run();
    }
    std::string Selected() const {
        const MenuButton* b = FindButton(CurrentScreen->Selected);
        // Names come back in upper case. The result is empty when the selected number is not a
        // button of the current screen.
        return b != nullptr ? SymbolNames[b->Id] : "";
    }
    static bool Shows(const std::string& text) {
        for (const PageText& t : PageTexts)
            if (t.Node != nullptr && text == t.Text) return true;
        return false;
    }

    ScreenFunction function_ = nullptr;
};

// --- Home ------------------------------------------------------------------------------------

TEST_F(PathScreensTest, ResumeIsOfferedOnlyAfterAKeptSeriesRound) {
    // A round in the record is not enough: with SetupKept at 0 the resume button stays disabled,
    // and selecting it shows why.
    record.Round = 3;
    ScreenEngineState.SetupKept = 0;  // a fresh start: defaults loaded
    Enter("scr_home", update_home);
    EXPECT_FALSE(Enabled("home_resume"));
    Select("home_resume");
    EXPECT_EQ(At(415, 153), "RESUME");
    EXPECT_EQ(At(415, 162), "UNAVAILABLE");
    EXPECT_EQ(ModeAt(415, 153), WIDGET_PULSE);

    ScreenEngineState.SetupKept = 1;
    Enter("scr_home", update_home);
    EXPECT_TRUE(Enabled("home_resume"));
    // home_resume was still selected from the step before, so this shows that entering the screen
    // chooses its own starting button.
    EXPECT_EQ(Selected(), "HOME_OPTIONS");
}

TEST_F(PathScreensTest, TheDemoCountdownAndTheQuitQuestion) {
    // A second is 25 frames. 49 frames left read as 2 seconds and 26 as 1, so neither cutting off
    // nor rounding up would pass. At 25 the text changes to loading, and at 500 the countdown does
    // not show yet.
    const struct {
        uint32_t left;
        const char* line1;
        const char* line2;
    } cases[] = {
        {499, "20 seconds", "to Demo"},
        {49, "2 seconds", "to Demo"},
        {26, "1 second", "to Demo"},
        {25, "Loading", "Demo..."},
        {500, " ", " "},
    };
    Enter("scr_home", update_home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        ScreenEngineState.IdleLimit = IDLE_LIMIT_LATER;
        // The screen sees only how many frames have been idle, so the frames left are turned into
        // that count by subtracting them from the limit.
        ScreenEngineState.IdleFrames = IDLE_LIMIT_LATER - c.left;
        Run();
        if (c.left == 500) {
            EXPECT_EQ(At(415, 137), c.line1);  // blank lines stand raised
        } else {
            EXPECT_EQ(At(415, 153), c.line1);
            EXPECT_EQ(At(415, 162), c.line2);
        }
    }
    // The quit question yields to the countdown and to the unavailable resume.
    QuitPrompt = 1;
    // 100 frames left are 4 seconds, and the countdown takes the two lines although the quit
    // question is pending.
    ScreenEngineState.IdleFrames = IDLE_LIMIT_LATER - 100;
    Run();
    EXPECT_EQ(At(415, 153), "4 seconds");
    // No idle frames end the countdown. The unavailable resume still comes before the question,
    // which appears once another button is selected.
    ScreenEngineState.IdleFrames = 0;
    Select("home_resume");
    EXPECT_EQ(At(415, 153), "RESUME");
    Select("home_single");
    EXPECT_EQ(At(415, 153), "Are you sure|");
    EXPECT_EQ(At(415, 162), "(Y/N)");
    EXPECT_EQ(PictureAt(317, 73)->Name, std::string("1PLAYA"));
    // Language 5 asks in English, the others in their own words.
    for (const auto& [language, question] :
         {std::pair{5, "Are you sure|"}, std::pair{2, "Bist du sicher|"},
          std::pair{1, "Etes vous s^re|"}, std::pair{3, "Est& segurol|"},
          std::pair{4, "Sei sicuro|"}}) {
        // The script is not reloaded here. The question follows the record's language at the next
        // frame.
        record.Language = static_cast<uint8_t>(language);
        Run();
        EXPECT_EQ(At(415, 153), question);
    }
}

TEST_F(PathScreensTest, TheLinkStartUpWaitsCancelsAndStartsAgain) {
    ServiceCreated = 1;
    Enter("scr_home", update_home);
    // Calls the button's function directly, as a press would. It starts the link in state 1 with
    // 30 on the timer.
    home_link(MENU_EVENT_SELECT, 0, 0);
    ASSERT_EQ(ScreenEngineState.LinkState, 1);
    ASSERT_EQ(ScreenEngineState.LinkTimer, 30);
    Run();
    EXPECT_EQ(At(415, 153), "INITIALISING");
    // The other ways out of the home screen are shut while the link starts.
    EXPECT_FALSE(Enabled("home_single"));
    EXPECT_FALSE(Enabled("home_quick"));
    EXPECT_FALSE(Enabled("home_options"));
    // A second press while starting does not cancel.
    home_link(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(ScreenEngineState.LinkState, 1);
    ServiceCreated = 0;
}

TEST_F(PathScreensTest, ACancelShowsCancelledForTwentyOneFramesThenStartsQuickly) {
    ServiceCreated = 1;
    Enter("scr_home", update_home);
    // Sets up a link that is waiting and only half open, without going through the start-up
    // frames. A press in state 2 cancels, whereas in state 1 it is ignored.
    ScreenEngineState.LinkState = 2;
    Link.link = -1;
    home_link(MENU_EVENT_SELECT, 0, 0);
    ASSERT_EQ(ScreenEngineState.LinkState, 3);
    int frames = 0;
    // The limit of 100 frames keeps a message that never ends from hanging the test; the count
    // check below then fails instead.
    while (ScreenEngineState.LinkState == 3 && frames < 100) {
        Run();
        if (frames == 0) {
            EXPECT_EQ(At(415, 153), "LINK MODE");
            EXPECT_EQ(At(415, 162), "CANCELLED");
            EXPECT_EQ(Link.link.load(), 0);  // the half-open link is closed
        }
        ++frames;
    }
    EXPECT_EQ(frames, 21);
    // The message leaves 2 on the timer. The next frame takes it to 1, and the new press must keep
    // that 1 and not set the timer back to 30.
    EXPECT_EQ(ScreenEngineState.LinkTimer, 2);
    // Starting again within two frames waits only what is left on the timer.
    Run();
    EXPECT_TRUE(Enabled("home_single"));
    home_link(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(ScreenEngineState.LinkTimer, 1);
    ServiceCreated = 0;
}

TEST_F(PathScreensTest, AStartUpTheLinkLayerGaveUpEndsInTheCancelMessage) {
    // Waiting, and the link layer closed the link (the other machine went, the time ran out).
    Enter("scr_home", update_home);
    // Enters the waiting state directly. The closed link is noticed by the screen's own frame,
    // without any press.
    ScreenEngineState.LinkState = 2;
    Link.link = 0;
    Run();
    EXPECT_EQ(ScreenEngineState.LinkState, 3);
    EXPECT_EQ(At(415, 153), "LINK MODE");
    EXPECT_EQ(At(415, 162), "CANCELLED");
    // The frame above already showed the message; 21 more are enough to bring the state back to 0.
    for (int i = 0; i < 21; ++i) Run();
    EXPECT_EQ(ScreenEngineState.LinkState, 0);
}

TEST_F(PathScreensTest, TheLinkChecksumIsTakenFromTheResetRecordAndTouchesNothing) {
    record.TwoPlayer = 0;
    record.Team1 = 5;
    record.Difficulty = 2;
    // A flag that is on makes a leak visible: a reset that was not undone after the checksum would
    // leave it cleared.
    HiddenModeFlags[3] = 1;
    // The whole record is copied to compare byte by byte, so any field the checksum call changed
    // is caught, not just the ones set here.
    const GameRecord before = record;
    const uint32_t sum = LinkedStartChecksum();
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
    EXPECT_EQ(HiddenModeFlags[3], 1);
    // Two records that differ only in what the reset overwrites agree.
    record.Team1 = 9;
    record.Difficulty = 0;
    EXPECT_EQ(LinkedStartChecksum(), sum);
    // LadderChances survives the reset, so it must change the sum. Without this check a constant
    // checksum would pass.
    record.LadderChances = 1;
    EXPECT_NE(LinkedStartChecksum(), sum);
}

// --- Rules, game type, options --------------------------------------------------------------

TEST_F(PathScreensTest, TheRulesScreenForgetsTheStoredRound) {
    record.Round = 4;
    record.ArcadeMode = 0;
    Enter("scr_mode", update_mode);
    EXPECT_EQ(record.Round, ROUND_NONE);
    EXPECT_EQ(Selected(), "MODE_GRANDPRIX");
    EXPECT_EQ(PictureAt(317, 73)->Name, std::string("GPA"));
    // Only the number of players changes, yet the starting button becomes the arcade one.
    record.TwoPlayer = 1;
    Enter("scr_mode", update_mode);
    EXPECT_EQ(Selected(), "MODE_ARCADE");
    EXPECT_EQ(At(414, 46), "TWO PLAYER MODE");
}

TEST_F(PathScreensTest, GameTypeSelectionTwoPlayersAndTheSetUpsReturn) {
    // Game type 2 is the ladder, and entering selects the button of the type stored in the record.
    record.GameType = 2;
    Enter("scr_gtype", update_gtype);
    EXPECT_EQ(Selected(), "GTYPE_LADDER");
    EXPECT_TRUE(Enabled("gtype_ladder"));
    // Back from the race set-up the selection stays, its summary bright.
    CurrentScreen->Selected = FindSymbolNumber("gtype_rsetup");
    // The flag asks the next entry to leave the selection alone. That entry uses it up, so a later
    // visit goes by the game type again.
    ScreenEngineState.KeepGtypeSelection = 1;
    Enter("scr_gtype", update_gtype);
    EXPECT_EQ(Selected(), "GTYPE_RSETUP");
    EXPECT_EQ(ScreenEngineState.KeepGtypeSelection, 0);
    EXPECT_EQ(ModeAt(414, 155), WIDGET_BRIGHT);
    // The 50% comes from the 50 laps set up by the fixture.
    EXPECT_EQ(At(414, 155), "Dry Weather : Length: 50%");
    EXPECT_EQ(At(414, 166), "Tyre Wear Off : Damage Off");
    // Two players: no ladder, the single race selected even back from the car set-up.
    record.TwoPlayer = 1;
    // The request to keep the selection is made again, but two players override it.
    ScreenEngineState.KeepGtypeSelection = 1;
    Enter("scr_gtype", update_gtype);
    EXPECT_FALSE(Enabled("gtype_ladder"));
    EXPECT_EQ(Selected(), "GTYPE_SINGLERACE");
    // No new entry is made: the summary follows the record at the next frame, and in arcade mode
    // it drops the length.
    record.ArcadeMode = 1;
    Run();
    EXPECT_EQ(At(414, 155), "Dry Weather");
}

TEST_F(PathScreensTest, TheRoundsFollowTheGame) {
    // The 17 rounds of arcade are the SeasonRounds of the fixture, a ladder has 12 and a single
    // race 1. Only the championship outside arcade takes the chosen 9 and lets it be changed. In
    // the second row both reasons apply, and the ladder's text is the one shown.
    const struct {
        uint8_t arcade;
        uint8_t type;
        uint8_t rounds;
        bool changeable;
        const char* line;
        const char* explain1;
        const char* explain2;
    } cases[] = {
        {1, 1, 17, false, "17 ROUNDS", "UNAVAILABLE IN", "ARCADE MODE"},
        {1, 2, 12, false, "12 ROUNDS", "UNAVAILABLE IN", "LADDER MODE"},
        {0, 2, 12, false, "12 ROUNDS", "UNAVAILABLE IN", "LADDER MODE"},
        {0, 0, 1, false, "1 ROUND ONLY", " ", " "},
        {0, 1, 9, true, "9 ROUNDS", " ", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.arcade} << " " << int{c.type});
        record.ArcadeMode = c.arcade;
        record.GameType = c.type;
        // Set again for each case, so the 9 of the last row comes from the stored choice and not
        // from the rounds of the row before.
        ScreenEngineState.ChampionshipRounds = 9;
        Enter("scr_goptions", update_goptions);
        EXPECT_EQ(Selected(), "GOPT_CONT");
        EXPECT_EQ(record.Rounds, c.rounds);
        EXPECT_EQ(RoundsSlider.Value, c.rounds);
        EXPECT_EQ(Enabled("gopt_rounds"), c.changeable);
        Select("gopt_rounds");
        // Slider 1 is the rounds slider. It is highlighted when selected even in the games where
        // its button is disabled.
        EXPECT_EQ(PageSliders[1].Highlighted, 1);
        EXPECT_EQ(PageSliders[0].Highlighted, 0);
        EXPECT_EQ(At(414, 125), c.line);
        EXPECT_EQ(At(181, 149), c.explain1);
        EXPECT_EQ(At(181, 163), c.explain2);
    }
    // The last chosen count comes back on the next visit.
    gopt_rounds(MENU_EVENT_RIGHT, 0, 0);
    Enter("scr_goptions", update_goptions);
    EXPECT_EQ(record.Rounds, 10);
    EXPECT_EQ(At(414, 57), "GRAND PRIX - CHAMPIONSHIP");
    record.GameType = 0;
    Load(2);
    Enter("scr_goptions", update_goptions);
    EXPECT_EQ(At(414, 57).find(" - "), std::string::npos);  // German joins with "%s-%s"
}

// --- Set-ups ----------------------------------------------------------------------------------

TEST_F(PathScreensTest, FuelTextsAndTheArcadeLength) {
    // Fuel of 0 to 4 reads as off and 5 is the first value shown as a percentage. The rows with
    // other languages check the word for off.
    const struct {
        int language;
        uint8_t fuel;
        const char* text;
    } cases[] = {{0, 0, ": Off"}, {0, 4, ": Off"}, {2, 3, ": Aus"}, {1, 0, ": Off"},
                 {3, 2, ": Off"}, {4, 1, ": Off"}, {5, 0, ": Off"}, {0, 5, ": 5%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << int{c.fuel});
        Load(c.language);
        record.Fuel[0] = c.fuel;
        Enter("scr_carsetup", update_carsetup);
        EXPECT_EQ(At(414, 166), std::string(FrontEndText(198)) + c.text);
        // The slider keeps the real value, so a fuel of 4 stands at 4 beside a text that says off.
        EXPECT_EQ(FuelSlider.Value, c.fuel);
        // Entering the car set-up leaves the request that lets the game type screen keep its
        // selection on the way back.
        EXPECT_EQ(ScreenEngineState.KeepGtypeSelection, 1);
    }
    Load(0);
    record.ArcadeMode = 1;
    record.Laps = 40;
    Enter("scr_racesetup", update_racesetup);
    // Arcade shows a full slider and no percentage although the record holds 40 laps.
    EXPECT_EQ(LapsSlider.Value, 100);
    EXPECT_EQ(At(370, 166), "Length:");
    EXPECT_FALSE(Enabled("rsetup_laps"));
    Select("rsetup_laps");
    // Selecting the disabled length gives it the middle brightness in place of the pulse of a
    // selected row, and its slider stays unlit.
    EXPECT_EQ(ModeAt(370, 166), WIDGET_MID);
    EXPECT_EQ(PageSliders[0].Highlighted, 0);
    record.ArcadeMode = 0;
    Enter("scr_racesetup", update_racesetup);
    // The 40 is back once arcade is off, so the arcade visit did not write its 100 into the
    // record.
    EXPECT_EQ(At(370, 166), "Length: 40%");
    EXPECT_EQ(LapsSlider.Value, 40);
}

TEST_F(PathScreensTest, AStepLightsItsArrowForOneFrameAndTwoPlayersStartAtTheTop) {
    Enter("scr_carsetup", update_carsetup);
    Select("car_steer");
    EXPECT_EQ(ModeAt(414, 79), WIDGET_PULSE);
    EXPECT_EQ(ModeAt(414, 63), WIDGET_MID);
    // A step to the left lights the left arrow at 293 for the next frame only; the right arrow at
    // 512 stays at the middle level.
    car_steer(MENU_EVENT_LEFT, 0, 0);
    Run();
    EXPECT_EQ(PictureAt(293, 77)->Mode, WIDGET_FULL);
    EXPECT_EQ(PictureAt(512, 77)->Mode, WIDGET_MID);
    EXPECT_EQ(At(414, 79), "STEERING ASSIST ON");
    Run();
    // One frame later the arrow is back at the level of a selected row. Arrows of rows that are
    // not selected are dimmer still.
    EXPECT_EQ(PictureAt(293, 77)->Mode, WIDGET_MID);
    EXPECT_EQ(PictureAt(293, 61)->Mode, WIDGET_DIM);  // another row's arrow

    record.TwoPlayer = 1;
    const struct {
        const char* screen;
        ScreenFunction function;
        const char* first;
    } setups[] = {{"scr_carsetup", update_carsetup, "CAR_GEARS"},
                  {"scr_racesetup", update_racesetup, "RSETUP_WTHR"}};
    for (const auto& [screen, function, first] : setups) {
        CurrentScreen = FindScreen(FindSymbolNumber(screen));
        // The selection is moved away before the entry, so the first row can only come from the
        // entry itself.
        CurrentScreen->Selected = FindSymbolNumber("car_exit");
        Enter(screen, function);
        EXPECT_EQ(Selected(), first);
    }
}

// --- Teams --------------------------------------------------------------------------------------

TEST_F(PathScreensTest, TheDriverViewShowsTheChosenPairWithItsArrows) {
    // Looks the team up by its driver count instead of naming it, so the test survives a reordered
    // roster. A page shows two drivers, so a team of three is needed to make it scroll.
    int32_t three = -1;
    for (int32_t t = 0; t < TEAM_COUNT; ++t)
        if (TeamInfoTable[t].DriverCount == 3) three = t;
    ASSERT_GE(three, 0) << "the roster has a team of three";
    // A reference, not a copy: the screen writes PairOffset into this row and the check below
    // reads it from here.
    const TeamInfo& team = TeamInfoTable[three];
    record.Team1 = static_cast<int8_t>(three);
    record.Driver1 = static_cast<int8_t>(team.FirstDriverId + 2);
    CurrentScreen = FindScreen(FindSymbolNumber("scr_team1"));
    CurrentScreen->Selected = FindSymbolNumber("team1_driver");
    Enter("scr_team1", update_team1);
    // With the third driver chosen the pair shown is the second and third, which is an offset of
    // 1. The second driver stands in the left column at 342 and the third in the right one at 490.
    EXPECT_EQ(team.PairOffset, 1);
    EXPECT_EQ(At(342, 96), DriverInfoTable[team.FirstDriverId + 1].FirstName);
    EXPECT_EQ(At(490, 105), DriverInfoTable[team.FirstDriverId + 2].Surname);
    EXPECT_EQ(ModeAt(490, 96), WIDGET_PULSE);
    EXPECT_EQ(ModeAt(342, 96), WIDGET_DIM);
    EXPECT_EQ(PictureAt(279, 72)->Name, std::string("POINTLON"));
    EXPECT_EQ(PictureAt(525, 72)->Name, std::string("POINTROV"));  // the last driver
    // With the first driver chosen the pair moves back, and the two arrows change roles: there is
    // nothing further to the left, but one more driver to the right.
    record.Driver1 = static_cast<int8_t>(team.FirstDriverId);
    Enter("scr_team1", update_team1);
    EXPECT_EQ(PictureAt(279, 72)->Name, std::string("POINTLOV"));  // the first driver
    EXPECT_EQ(PictureAt(525, 72)->Name, std::string("POINTRON"));
    // The car view replaces it.
    Select("team1_team");
    EXPECT_EQ(At(342, 96), "(none)");
    EXPECT_EQ(At(700, 96), " ");
    EXPECT_EQ(At(414, 111), std::string(FrontEndText(34)) + " " + team.Chassis);
}

TEST_F(PathScreensTest, TheTeamPagesShowPlacesInGermanOnlyInGerman) {
    // Team 0 was second last season; driver 20 has never raced.
    const int32_t newcomer = 20;
    int32_t newcomersTeam = -1;
    // A team's drivers have consecutive numbers from FirstDriverId on, so the team is the one
    // whose range holds 20.
    for (int32_t t = 0; t < TEAM_COUNT; ++t) {
        const TeamInfo& team = TeamInfoTable[t];
        if (newcomer >= team.FirstDriverId && newcomer < team.FirstDriverId + team.DriverCount)
            newcomersTeam = t;
    }
    ASSERT_GE(newcomersTeam, 0);
    const struct {
        int language;
        const char* second;
        const char* none;
    } cases[] = {{0, "2nd", "N/A"}, {1, "2nd", "N/A"}, {2, "2.", "-"},
                 {3, "2nd", "N/A"}, {4, "2nd", "N/A"}, {5, "2nd", "N/A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Load(c.language);
        // The content is set up again after every change of language, since Load covers just the
        // script and its texts.
        InitFrontEndContent();
        record.Team1 = 0;
        record.Driver1 = static_cast<int8_t>(TeamInfoTable[0].FirstDriverId);
        CurrentScreen = FindScreen(FindSymbolNumber("scr_team1"));
        // The selected row decides between the team view and the driver view, so it is set before
        // the screen is entered.
        CurrentScreen->Selected = FindSymbolNumber("team1_team");
        Enter("scr_team1", update_team1);
        EXPECT_EQ(At(414, 135), std::string(FrontEndText(36)) + c.second);
        record.Team1 = static_cast<int8_t>(newcomersTeam);
        record.Driver1 = static_cast<int8_t>(newcomer);
        CurrentScreen->Selected = FindSymbolNumber("team1_driver");
        Enter("scr_team1", update_team1);
        const std::string best = std::string(FrontEndText(43)) + " " + c.none;
        // The newcomer may stand in either column, depending on the place in the team. The first
        // name tells which one, and the best result is read from the same column.
        const bool left = At(342, 96) == DriverInfoTable[newcomer].FirstName;
        EXPECT_EQ(At(left ? 342 : 490, 165), best);
    }
}

TEST_F(PathScreensTest, PlayerTwoIsMovedOffPlayerOnesSeat) {
    const int32_t firstOfTeam2 = TeamInfoTable[1].FirstDriverId;
    // In the first two rows both players hold the same driver, and player two gets the other seat
    // of the team: the first driver gives way to the second and the second to the first. In the
    // last row team -1 means that none is chosen, and player two ends up with driver 2 of team 1.
    const struct {
        int8_t driver1;
        int8_t team2;
        int8_t driver2;
        int8_t team2After;
        int8_t driver2After;
    } cases[] = {
        {static_cast<int8_t>(firstOfTeam2), 1, static_cast<int8_t>(firstOfTeam2), 1,
         static_cast<int8_t>(firstOfTeam2 + 1)},
        {static_cast<int8_t>(firstOfTeam2 + 1), 1, static_cast<int8_t>(firstOfTeam2 + 1), 1,
         static_cast<int8_t>(firstOfTeam2)},
        {0, -1, 5, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.driver1} << " " << int{c.driver2});
        record.Driver1 = c.driver1;
        record.Team2 = c.team2;
        record.Driver2 = c.driver2;
        Enter("scr_team2", update_team2);
        EXPECT_EQ(record.Team2, c.team2After);
        EXPECT_EQ(record.Driver2, c.driver2After);
    }
    // Two drivers of one car cannot face each other: driver 0 of team 0.
    for (int32_t a = 1; a < DRIVER_COUNT; ++a) {
        // Both loops leave out driver 0, because that is the driver player two is expected to be
        // moved to.
        for (int32_t b = 1; b < DRIVER_COUNT; ++b) {
            // Searches for two different driver numbers that share a seat. The first such pair is
            // tested and ends the test; the skip below is reached only when the roster has none.
            if (a == b || !DriversShareSeat(a, b)) continue;
            record.Driver1 = static_cast<int8_t>(a);
            record.Driver2 = static_cast<int8_t>(b);
            // Team and driver must agree before the entry, or a correction of the team could hide
            // what is being tested.
            record.Team2 = static_cast<int8_t>(TeamOfDriver(b));
            Enter("scr_team2", update_team2);
            EXPECT_EQ(record.Driver2, 0);
            EXPECT_EQ(record.Team2, 0);
            return;
        }
    }
    GTEST_SKIP() << "no shared car in the roster";
}

TEST_F(PathScreensTest, ALinkedClientsDriverButtonsCarryTheOpponentFirst) {
    Link.link = 1;
    MachineNumber = 1;
    Enter("scr_team2", update_team2);
    // Goes from button name to button, to its current icon and to that icon's name. FindButton
    // searches the current screen, so scr_team2 must have been entered first.
    const auto icon = [](const char* button) {
        const MenuIcon* i = FindIcon(FindButton(FindSymbolNumber(button))->Icon);
        return std::string(SymbolNames[i->Id]);
    };
    EXPECT_EQ(icon("team2_driver1"), "ICN_TEAM2_OPNT");
    EXPECT_EQ(icon("team2_driver2"), "ICN_TEAM2_DRIVER");
    Select("team2_driver1");  // the other machine's row
    EXPECT_EQ(At(181, 139), "SELECTING");
    EXPECT_EQ(At(181, 153), "PLAYER TWO");
    Link.link = 0;
    MachineNumber = 0;
    // Without a link the same buttons must get their usual icons back on the next entry, so the
    // client's swap does not stick in the loaded script.
    Enter("scr_team2", update_team2);
    EXPECT_EQ(icon("team2_driver1"), "ICN_TEAM2_DRIVER1");
}

// --- Circuit and sessions ---------------------------------------------------------------------

TEST_F(PathScreensTest, SessionRulesByGame) {
    // A ladder allows neither practice nor qualifying, a duel shuts only qualifying, and a
    // championship allows both and shows blank lines.
    const struct {
        uint8_t type;
        uint8_t duel;
        const char* select;
        bool qual;
        bool prac;
        const char* line1;
        const char* line2;
    } cases[] = {
        {2, 0, "qualify_qual", false, false, "UNAVAILABLE IN", "LADDER MODE"},
        {0, 1, "qualify_qual", false, true, "QUALIFY MODE", "UNAVAILABLE"},
        {1, 0, "qualify_qual", true, true, " ", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " " << int{c.duel});
        record.GameType = c.type;
        record.Duel = c.duel;
        record.Track = 3;
        Enter("scr_qualify", update_qualify);
        // A ladder races at once; a fresh Grand Prix set-up starts with practice.
        EXPECT_EQ(Selected(), c.type == 2 ? "QUALIFY_RACE" : "QUALIFY_PRAC");
        EXPECT_EQ(Enabled("qualify_qual"), c.qual);
        EXPECT_EQ(Enabled("qualify_prac"), c.prac);
        Select(c.select);
        EXPECT_EQ(At(181, 145), c.line1);
        EXPECT_EQ(At(181, 157), c.line2);
    }
}

TEST_F(PathScreensTest, TheRoundAndRulesLinesInEachWordOrder) {
    // A single race is numbered by its circuit: track 4 is round 5. In a championship the count is
    // added only when there is more than one round, so 1 round reads plainly as round 1.
    const struct {
        int language;
        uint8_t type;
        uint8_t arcade;
        uint8_t rounds;
        uint8_t track;
        std::string round;
        bool joined;  // "%s-%s"
    } cases[] = {
        {0, 2, 0, 12, TRACK_NONE, "ROUND 1 OF 12", false},
        {0, 0, 0, 1, 4, "ROUND 5", false},
        {0, 1, 0, 1, TRACK_NONE, "ROUND 1", false},
        {0, 1, 0, 9, 0, "ROUND 1 OF 9", false},
        {2, 0, 0, 1, 4, "", true},
        {2, 1, 0, 9, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << int{c.type});
        Load(c.language);
        record.GameType = c.type;
        record.ArcadeMode = c.arcade;
        record.Rounds = c.rounds;
        record.Track = c.track;
        Enter("scr_qualify", update_qualify);
        // An empty round means that the line is not checked, as in the two German rows.
        if (!c.round.empty()) {
            EXPECT_EQ(At(414, 85), c.round);
        }
        const std::string rules = At(414, 57);
        // The column joined is true where the two parts are put together without spaces round the
        // dash, so finding " - " must be the exact opposite.
        EXPECT_EQ(rules.find(" - ") == std::string::npos, c.joined) << rules;
    }
    Load(4);
    record.GameType = 2;
    Enter("scr_qualify", update_qualify);
    // Here the number comes before the word for round. The record still holds 9 rounds from the
    // last row, and the 12 comes from the ladder.
    EXPECT_EQ(At(414, 85), std::string("1 ") + FrontEndText(62) + " " + FrontEndText(50) + " 12");
    Load(0);
    record.GameType = 0;
    record.Track = TRACK_NONE;
    Enter("scr_qualify", update_qualify);
    EXPECT_EQ(At(414, 95), "Random Circuit");
    record.Track = 17;
    // The name of the circuit follows the record at the next frame, without entering the screen
    // again.
    Run();
    EXPECT_EQ(At(414, 95), "BONUS TRACK");
}

TEST_F(PathScreensTest, AHiddenModeSwitchedOnIsAnnouncedForEightyFrames) {
    record.Track = 0;
    // The screen is entered before the flags change, so the change happens between two frames and
    // is noticed as a switch.
    Enter("scr_qualify", update_qualify);
    HiddenModeFlags[2] = 1;
    HiddenModeFlags[BONUS_TRACK_FLAG] = 1;  // two in one frame: the higher one is reported
    Run();
    // The frame that notices the change starts the timer at 80, and the text appears on the frame
    // after it.
    EXPECT_EQ(ScreenEngineState.MessageTimer, 80);
    Run();
    EXPECT_EQ(At(181, 145), HiddenModeNames[BONUS_TRACK_FLAG]);
    EXPECT_EQ(At(181, 157), "ACTIVATED");
    // One frame has run since the timer was set, and these 79 make it 80. The line is blank on the
    // next frame.
    for (int i = 0; i < 79; ++i) Run();
    EXPECT_EQ(ScreenEngineState.MessageTimer, 0);
    Run();
    EXPECT_EQ(At(181, 145), " ");
    // Flag 2 was passed over in the first report but still taken note of, so switching it off is
    // announced as a change. The two frames are one to notice it and one to show it.
    HiddenModeFlags[2] = 0;
    Run();
    Run();
    EXPECT_EQ(At(181, 145), HiddenModeNames[2]);
    EXPECT_EQ(At(181, 157), "DEACTIVATED");
}

TEST_F(PathScreensTest, TheCircuitScreenShowsTheChosenCircuit) {
    record.Track = 2;
    Enter("scr_circuit", update_circuit);
    const CircuitInfo& c = CircuitInfoTable[2];
    EXPECT_EQ(At(414, 47), c.Circuit);
    EXPECT_EQ(At(414, 56), c.Country);
    EXPECT_EQ(At(414, 149), std::string("Length: ") + c.LapLength + " km");
    // With two players the entry selects the button to continue.
    record.TwoPlayer = 1;
    Enter("scr_circuit", update_circuit);
    EXPECT_EQ(Selected(), "CIRCUIT_CONT");
}

// --- Options and controller -------------------------------------------------------------------

TEST_F(PathScreensTest, TheControllerScreenWithAndWithoutAJoystick) {
    // Without a joystick the keyboard always.
    ControllerType = 2;
    Enter("scr_ctrl", update_ctrl);
    EXPECT_EQ(At(414, 64), "KEYBOARD");
    // The key configuration is open for the keyboard and shut for a joystick, as checked below.
    EXPECT_TRUE(Enabled("ctrl_config"));
    // A joystick found at start: the first visit shows what the platform chose.
    JoystickPresent = 1;
    ControlMode = CONTROL_JOYSTICK;
    JoyType = JOY_ANALOGUE;
    // While this is set, the next visit takes the type from ControlMode and JoyType. After that
    // the screen leads, and the platform follows its steps.
    ControllerSyncPending = 1;
    Enter("scr_ctrl", update_ctrl);
    EXPECT_EQ(At(414, 64), "ANALOGUE JOYSTICK");
    EXPECT_FALSE(Enabled("ctrl_config"));
    EXPECT_EQ(At(0, 0), " ");
    // Stepped to the keyboard, the platform follows.
    ctrl_type(MENU_EVENT_RIGHT, 0, 0);
    Run();
    EXPECT_EQ(At(414, 64), "KEYBOARD");
    EXPECT_EQ(ControlMode.load(), CONTROL_KEYBOARD);
    // The step to the right goes on from the keyboard to the digital joystick, so the analogue
    // type, the keyboard and the digital type follow each other in that order.
    ctrl_type(MENU_EVENT_RIGHT, 0, 0);
    Run();
    EXPECT_EQ(ControlMode.load(), CONTROL_JOYSTICK);
    EXPECT_EQ(JoyType.load(), JOY_DIGITAL);
}

TEST_F(PathScreensTest, PresetSixListsItsKeys) {
    // The stored number counts from 0 and the shown one from 1, so 5 reads as configuration 6.
    record.CtrlConfig = 5;
    Enter("scr_ctrl", update_ctrl);
    EXPECT_EQ(At(414, 78), "Configuration 6");
    const char* keys[] = {"M", ".", "Q", "Z", "Space", "Left Shift", ",", "K"};
    // The eight lines stand 9 apart, from 100 down to 163, and their labels are the texts 100 to
    // 107 in the same order.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(At(414, 100 + 9 * i), std::string(FrontEndText(100 + i)) + " = " + keys[i]);
}

// The controller screen beside a car of the race on a flat road.
class ControllerKeysTest : public PathScreensTest {
protected:
    // Stays installed for the life of the fixture, as the car placed by Drive needs a road under
    // it.
    testing_support::InstalledTrack track{testing_support::FlatRoad(false)};

    // The race's answer to a key held for one step: the car's pedals, steering and gear after
    // one step of its control, and whether the view looks back.
    struct Answer {
        int32_t throttle, steer, brakeHold, gear;
        bool lookBack;
    };
    // Key 0 stands for no key held. It gives the answer of an untouched car to compare with.
    static constexpr uint32_t NO_KEY = 0;
    // Takes one key through the whole path: key array, button word, pad packet, car control and
    // view input. Car, driver state and view are set up afresh on every call, so one answer does
    // not depend on the one before.
    Answer Drive(uint32_t key, int32_t speed) {
        KeyArray keys{};
        if (key != NO_KEY) keys.Keys[key] = 1;
        // All bits set is the word with nothing pressed. The bindings of the selected preset then
        // put the held key into it.
        uint16_t word = 0xFFFF;
        ApplyKeyBindings(keys.Keys, word);  // the input tick's keys of the race
        PadPacket pad = IdlePadPacket();
        pad.Buttons = word;

        CarBody& body = testing_support::PlaceTestCar(0, 1, 1, 0);
        GameVars.Record = &record;
        // Fuel is kept with 16 fraction bits, so this is 50 units, or 3276800.
        Cars[0].Fuel = 50 << 16;
        Cars[0].TyreCondition = 819200;
        Cars[0].TyreType = 1;
        // Starts with a full SteerRate in the accumulator, so that the single call below is enough
        // for a control step.
        Cars[0].ControlAccumulator = Cars[0].Handling.SteerRate;
        CarAIs[0] = CarAI{};
        for (PlayerRaceRecord& r : PlayerRaceRecords) {
            r = PlayerRaceRecord{};
            r.Racing = 1;
        }
        // The middle gear leaves room both ways: a shift down gives 2 and a shift up gives 4.
        body.Gear = 3;
        // The same speed is kept in three fields that must agree; this one is 64 times finer, so
        // 200 becomes 12800.
        body.Velocity64 = {0, speed * 64, 0};
        body.Velocity = {0, speed, 0};
        body.Speed = speed;
        // The packet goes into the pads of the race and into the local pad, so neither the car's
        // control nor the view input works from an older one.
        CurrentPads[0] = CurrentPads[1] = pad;
        LocalPads[0].Store(pad);
        ControlPlayerCar(0);
        InitViewingCameras();
        // The look-back state and the held buttons are cleared, so that the key counts as newly
        // pressed.
        ViewState.LookBack = 0;
        ViewState.HeldButtons = 0;
        ViewCameraInput();
        return {body.Throttle, body.SteerCommand, Cars[0].BrakeHold, body.Gear,
                ViewState.LookBack != 0};
    }
};

// Every key set: the key each line of the list names, held in a race, does that line's action.
TEST_F(ControllerKeysTest, EachKeyTheListNamesDoesItsControlInTheRace) {
    // Turns the name shown on the screen back into a key number. A preset that shows a name not
    // listed here fails the test, so a new key has to be added to this table.
    const struct {
        const char* name;
        uint32_t key;
    } keyboard[] = {{"Left Arrow", KEY_LEFT},
                    {"Right Arrow", KEY_RIGHT},
                    {"Up Arrow", KEY_UP},
                    {"Down Arrow", KEY_DOWN},
                    {"Space", KEY_SPACE},
                    {"Tab", KEY_TAB},
                    {"Ctrl", KEY_LCONTROL},
                    {"Alt", KEY_LMENU},
                    {"Left Shift", KEY_LSHIFT},
                    {",", KEY_COMMA},
                    {".", KEY_PERIOD},
                    {"/", KEY_SLASH},
                    {"A", KEY_A},
                    {"C", KEY_C},
                    {"K", KEY_K},
                    {"L", KEY_L},
                    {"M", KEY_M},
                    {"Q", KEY_Q},
                    {"S", KEY_S},
                    {"T", KEY_T},
                    {"X", KEY_X},
                    {"Z", KEY_Z}};
    // What each line's action does in the race: at rest, or rolling for the brake.
    const struct {
        // The order is that of the eight lines on the screen, as both are indexed by the same i. A
        // positive steering command is to the left.
        const char* action;
        int32_t speed;
        bool (*done)(const Answer&);
    } actions[] = {
        {"Left", 0, [](const Answer& a) { return a.steer > 0; }},
        {"Right", 0, [](const Answer& a) { return a.steer < 0; }},
        {"Accel", 0, [](const Answer& a) { return a.throttle == 4096; }},
        {"Brake", 200, [](const Answer& a) { return a.brakeHold == 1; }},
        {"Reverse", 0, [](const Answer& a) { return a.throttle < 0; }},
        {"RearView", 0, [](const Answer& a) { return a.lookBack; }},
        {"GearDown", 0, [](const Answer& a) { return a.gear == 2; }},
        {"GearUp", 0, [](const Answer& a) { return a.gear == 4; }},
    };
    for (uint8_t preset = 0; preset < KEY_PRESET_COUNT; ++preset) {
        record.CtrlConfig = preset;
        Enter("scr_ctrl", update_ctrl);
        // The record decides what the screen lists and this call decides what the keys do, so both
        // get the same preset. The test is there to catch the two drifting apart.
        SelectKeyPreset(preset);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::to_string(preset + 1) + " " + actions[i].action);
            const std::string line = At(414, 100 + 9 * i);
            const std::string label = std::string(FrontEndText(100 + i)) + " = ";
            // rfind with position 0 matches at the start of the line only, so this asks whether
            // the line begins with its label.
            ASSERT_EQ(line.rfind(label, 0), 0u) << line;
            const std::string name = line.substr(label.size());
            uint32_t key = 0;
            for (const auto& k : keyboard)
                if (name == k.name) key = k.key;
            ASSERT_NE(key, 0u) << "no key is named " << name;
            // Without a key the action must not happen. Otherwise the car would do it by itself,
            // and the check with the key held would prove nothing.
            ASSERT_FALSE(actions[i].done(Drive(NO_KEY, actions[i].speed)));
            EXPECT_TRUE(actions[i].done(Drive(key, actions[i].speed))) << name;
        }
    }
    // The preset is global, so the first one is selected again for the tests that follow.
    SelectKeyPreset(0);
}

TEST_F(PathScreensTest, TheOptionsHubNamesThePageAndKeepsTheMusicVolume) {
    // Static, because the lambda is stored as a plain function pointer and cannot capture a local.
    // The start value of -1 shows whether the volume was set at all.
    static int32_t volume = -1;
    FrontEndSound.SetCDVolume = [](int32_t v) { volume = v; };
    record.MusicVolume = 50;
    Enter("scr_options", update_options);
    // The 50 of the record is scaled before it reaches the sound function, so 127 is expected and
    // not 50.
    EXPECT_EQ(volume, 127);
    Select("options_sound");
    EXPECT_EQ(At(414, 46), "SOUND SETUP");
    EXPECT_EQ(PictureAt(349, 82)->Name, std::string("SONOPTA"));
    Select("options_exit");
    EXPECT_EQ(At(414, 46), "EXIT");
    // The exit page has no picture to choose, so the one at 700 is dimmed.
    EXPECT_EQ(PictureAt(700, 82)->Mode, WIDGET_DIM);
}

}  // namespace
