// The Grand Prix display's message panels and their scheduler.
#include "game/display/race_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/display/race_display.h"
#include "game/display/race_hud.h"
#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/hud_frame.h"

namespace {

using hud_test::Find;
using hud_test::Strings;

// The fixture puts the display in one quiet state: a ten-lap single race, the viewed car third,
// plenty of fuel, and both timed cars 20 s past their last line. None of the scheduler's special
// conditions hold in it, so a test changes only the field it is about. The tables below lean on
// this: a case with an empty setup expects what the quiet state gives.
class RacePanelsTest : public hud_test::HudTest {
protected:
    // GoogleTest runs this before each test, and the table loops call it again by hand so that one
    // case's changes do not reach the next. It only covers the fields written here; a test that
    // changes others, such as RaceExit, BestLap or a car's Driver, puts them back itself.
    void SetUp() override {
        HudTest::SetUp();
        // With a step of 2 the rotation test still expects the panel timer to go from 300 to 299
        // in one call, so the timer counts calls and not steps.
        FrameStep = 2;
        GameVars.ArcadeMode = 0;
        GameVars.Session = SESSION_RACE;
        GameVars.DemoMode = 0;
        GameVars.RaceLaps = 10;
        GameVars.FuelLoad = 1;
        GameVars.RaceType = RACE_SINGLE;
        GameVars.Duel = 0;
        // A count at which the flashing LOW FUEL text is visible. The fuel cases expect it on at
        // 16 and off at 55, so tests that look for the words depend on this value.
        GameVars.FlashCounter = 20;
        // No second player. The scheduler may still pick the rival panel, and that panel then
        // falls back to the lap times.
        GameVars.PlayerDriver[1] = -1;
        HudPaused = 0;
        // Large enough that moments 20 s or 65 s in the past can be written as a subtraction
        // without passing below zero.
        SteadyClock = 500000;
        StartMoment = 1000;
        // Fuel is 16.16 fixed point, so this is 50.0. With ten laps the fuel limits are 50 / 10 =
        // 5.0 for keeping the fuel panel and 15 / 10 = 1.5 for forcing it, both far below this.
        Viewed().Fuel = 50 << 16;
        // The state tells which line the car passed last: 0 none yet, 1 the finish line, 2 split
        // 1, 3 split 2. At 20 s after split 1 its 5 s on show are over, so the lap-times panel
        // gives the running time under THIS LAP. Many tests use those words to recognise that
        // panel.
        Viewed().LapLineState = 2;
        Viewed().LineTime = SteadyClock - 20000;
        Viewed().Laps = 4;
        Viewed().FinishPosition = 0;
        Viewed().InPitLane = 0;
        Viewed().QualifyingTime = 90000;
        // The position and the last position seen must agree here, or the first RotateHudPanels
        // call would take the difference for a place won or lost and show the lap times instead of
        // the panel under test.
        CarAIs[GameVars.ViewedCar].Position = 3;
        HudLastPosition = 3;
        // At zero no panel is holding the band, so the next RotateHudPanels call picks one.
        HudPanelTimer = 0;
        // The leader is car 0 unless that is the viewed car, so the two differ and a duel between
        // them is possible.
        const int32_t leader = GameVars.ViewedCar == 0 ? 1 : 0;
        // A classification row holds the car, its laps and its time in ms. Only this first row is
        // written here, so tests that fill the rows below it empty them again at their end.
        Classification[0] = {static_cast<uint8_t>(leader), 4, 400000};
        Cars[leader].Laps = 5;
        Cars[leader].LapLineState = 2;
        Cars[leader].LineTime = SteadyClock - 20000;
    }
    static Car& Viewed() { return Cars[GameVars.ViewedCar]; }
    // The row is read at each call, so a setup that puts another car in first place must do so
    // before it calls this, or index Cars directly.
    static Car& Leader() { return Cars[Classification[0].Car]; }
};

// AdjustHudPanel takes the panel the cycle proposes and returns the one to show. The numbers are
// places in the cycle: 0 laps left, 1 classification, 2 lap times, 3 nearest car, 4 leader, 5
// rival, 6 fastest lap, 7 fuel. A panel whose condition fails hands over to a fixed substitute,
// for instance 1 to 3, 6 to 2 and 0 to 5.
TEST_F(RacePanelsTest, TheSchedulerPicksTheMostRelevantPanel) {
    struct Case {
        const char* why;
        int32_t candidate, chosen;
        // A lambda without captures converts to this plain function pointer. It can still reach
        // Viewed() and Leader() because those are static.
        void (*setup)();
    };
    // The fuel rows sit right on the limits. At (50 << 16) / 10 = 327680 a proposed fuel panel is
    // kept. At (15 << 16) / 10 = 98304 the lap times still stand, and at 98303 the fuel panel
    // takes their place. The pairs for the leader's laps and line time work the same way, one
    // value on each side of a rule.
    const Case cases[] = {
        {"the cycle as it stands", 3, 3, [] {}},
        {"the laps left only just after the line", 0, 5, [] {}},
        {"the laps left after the line", 0, 0, [] { Viewed().LapLineState = 1; }},
        {"the leader just crossed the line", 4, 1,
         [] {
             Leader().LapLineState = 1;
             // One millisecond inside the 8 s in which the leader's crossing brings up the
             // classification. The later case at exactly 8000 ms is outside it and keeps the
             // proposed panel.
             Leader().LineTime = SteadyClock - 7999;
         }},
        {"car 0 leading just crossed the line", 3, 1,
         [] {
             // Car 0 is a real car, so a check that took index 0 for "no leader" would miss this
             // crossing.
             Classification[0].Car = 0;
             Cars[0].Laps = 5;
             Cars[0].LapLineState = 1;
             Cars[0].LineTime = SteadyClock - 100;
         }},
        {"no classification in the first lap", 1, 3, [] { Leader().Laps = 1; }},
        {"the classification from the leader's second lap", 1, 1, [] { Leader().Laps = 2; }},
        {"the fastest lap from the leader's second lap", 6, 6, [] { Leader().Laps = 2; }},
        {"the leader duel once the leader has a lap", 4, 4, [] { Leader().Laps = 1; }},
        {"the leader's line 8 s ago", 4, 4,
         [] {
             // State 1 is kept so that only the elapsed time differs from the case that does bring
             // the classification.
             Leader().LapLineState = 1;
             Leader().LineTime = SteadyClock - 8000;
         }},
        {"the fuel panel at exactly 50 / laps", 7, 7, [] { Viewed().Fuel = (50 << 16) / 10; }},
        {"not short at exactly 15 / laps", 2, 2, [] { Viewed().Fuel = (15 << 16) / 10; }},
        {"no fastest lap in the first lap", 6, 2, [] { Leader().Laps = 1; }},
        {"no leader duel before the leader has a lap", 4, 3, [] { Leader().Laps = 0; }},
        {"the leader does not duel itself", 4, 5, [] { CarAIs[GameVars.ViewedCar].Position = 1; }},
        {"no fastest lap without a best", 6, 2, [] { Viewed().QualifyingTime = NO_LAP_TIME; }},
        {"no fuel panel with enough fuel", 7, 3, [] {}},
        {"fuel panel when short", 2, 7, [] { Viewed().Fuel = (15 << 16) / 10 - 1; }},
        {"no fuel panel without fuel use", 2, 3,
         [] {
             // An empty tank means nothing when fuel is not used. The expected 3 is also what a
             // refused fuel panel gives with a full tank, so the result is not the proposed 2.
             Viewed().Fuel = 0;
             GameVars.FuelLoad = 0;
         }},
        {"lap times before the first line", 5, 2, [] { Viewed().LapLineState = 0; }},
        {"lap times once finished", 7, 2, [] { Viewed().FinishPosition = 4; }},
        {"no nearest car in a duel", 3, 5, [] { GameVars.Duel = 1; }},
        {"no nearest car in a ladder", 3, 5, [] { GameVars.RaceType = RACE_LADDER; }},
        {"a race of no laps", 7, 7,
         [] {
             // The fuel limits are divided by the number of laps, and zero laps must not divide by
             // zero. The expected 7 agrees with a divisor of 1, where 983039 is just under 15 <<
             // 16 = 983040.
             GameVars.RaceLaps = 0;
             Viewed().Fuel = (15 << 16) - 1;
         }},
    };
    for (const Case& c : cases) {
        // The fixture's state is rebuilt for each row, since setups such as a fuel change or
        // another leader would otherwise add up.
        SetUp();
        c.setup();
        EXPECT_EQ(AdjustHudPanel(c.candidate), c.chosen) << c.why;
    }
}

// Follows RotateHudPanels through a run of calls: a place gained interrupts the cycle, the timer
// holds the panel, a pause holds the timer, and an expired timer lets the cycle go on. The order
// of the steps matters because each starts from the state the one before left.
TEST_F(RacePanelsTest, APositionChangeBringsTheLapTimesAndAPanelStaysItsTime) {
    // HudPanelIndex names the panel the cycle will show next, not the one on the screen.
    HudPanelIndex = 3;
    CarAIs[GameVars.ViewedCar].Position = 2;  // was 3
    // Position 2 differs from the remembered 3, so the lap times take the band for 300 frames. The
    // remembered position is updated in the same call; without that the next call would see the
    // change again and restart the timer.
    RotateHudPanels();
    EXPECT_EQ(HudPanel, &HudPanelLapTimes);
    EXPECT_EQ(HudPanelTimer, 300u);
    EXPECT_EQ(HudPanelIndex, 3) << "the cycle waits";
    EXPECT_EQ(HudLastPosition, 2);
    // The position now matches the remembered one, so this call only counts the timer down.
    RotateHudPanels();
    EXPECT_EQ(HudPanelTimer, 299u);
    HudPaused = 1;
    RotateHudPanels();
    EXPECT_EQ(HudPanelTimer, 299u) << "stands still while paused";
    HudPaused = 0;
    // Ends the lap times' turn at once instead of calling the rotation 299 more times.
    HudPanelTimer = 0;
    Clear();
    // Panel 3, which had to wait, is shown by this call, and the index then moves to 4.
    RotateHudPanels();
    EXPECT_EQ(HudPanelIndex, 4) << "the cycle moves on";
    // The pit lane takes the band whatever is on show.
    Viewed().InPitLane = 1;
    // The texts of the call before are dropped, so IN PITS can only come from the next one. That
    // earlier call has just started a panel, so the pit lane is seen to break in on a running
    // timer.
    Clear();
    RotateHudPanels();
    EXPECT_NE(Find(MainFont, "IN PITS"), nullptr);
}

// Each panel the cycle comes to goes on show for its time: the laps left 120 frames, every other
// panel 300.
TEST_F(RacePanelsTest, EachPanelOfTheCycleStaysItsTime) {
    struct Case {
        int16_t index;
        HudPanelDraw panel;
        uint32_t frames;
        void (*setup)();  // what keeps the scheduler on that panel
    };
    // Each row meets the condition of its own panel so that AdjustHudPanel leaves the proposal
    // alone. Index 0, for instance, needs the viewed car just over the finish line, or the rival
    // panel would replace it. Rows with an empty setup pass with the fixture as it is.
    const Case cases[] = {
        {0, HudPanelLapsLeft, 120, [] { Viewed().LapLineState = 1; }},
        {1, HudPanelClassification, 300, [] { Leader().Laps = 2; }},
        {2, HudPanelLapTimes, 300, [] {}},
        {3, HudPanelNearest, 300, [] {}},
        {4, HudPanelLeader, 300, [] { Leader().Laps = 1; }},
        {5, HudPanelRival, 300, [] {}},
        {6, HudPanelFastestLap, 300, [] { Leader().Laps = 2; }},
        {7, HudPanelFuel, 300, [] { Viewed().Fuel = (50 << 16) / 10; }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        // Set after SetUp and the case's setup, right before the call that reads it.
        HudPanelIndex = c.index;
        RotateHudPanels();
        // HudPanel holds the drawing function itself, so comparing the pointers tells which panel
        // is on show without reading its texts.
        EXPECT_EQ(HudPanel, c.panel) << "panel " << c.index;
        EXPECT_EQ(HudPanelTimer, c.frames) << "panel " << c.index;
        // The index wraps after the last panel: 7 gives (7 + 1) % 8 = 0.
        EXPECT_EQ(HudPanelIndex, (c.index + 1) % 8) << "panel " << c.index;
    }
}

// Rows on the leader's lap show a time gap and rows with fewer laps show laps down. Here 412345 -
// 400000 gives +12.345, while the cars with 3 and 2 laps against the leader's 4 give +1 LAP and +2
// LAPS whatever their times are.
TEST_F(RacePanelsTest, TheClassificationShowsLapsForTheLeaderAndLapsDownForOthers) {
    Classification[1] = {static_cast<uint8_t>(GameVars.ViewedCar), 4, 412345};
    Classification[2] = {2, 3, 450000};
    Classification[3] = {3, 2, 460000};
    Classification[4] = {NO_CLASSIFIED_CAR, 4, 470000};  // a missing car is skipped
    // A car that is present but has no laps and no time yet.
    Classification[5] = {4, NO_CLASSIFIED_LAPS, NO_CLASSIFIED_TIME};
    Cars[2].Driver = 2;
    HudPanelClassification();
    EXPECT_NE(Find(MainFont, "4 LAPS"), nullptr);
    EXPECT_NE(Find(MainFont, "+12.345"), nullptr);
    EXPECT_NE(Find(MainFont, "+1 LAP"), nullptr);
    EXPECT_NE(Find(MainFont, "+2 LAPS"), nullptr);
    // The leader's count has a singular form of its own, which needs a second drawing with one
    // lap.
    Classification[0].Laps = 1;
    Clear();
    HudPanelClassification();
    EXPECT_NE(Find(MainFont, "1 LAP"), nullptr);
    // Rows 1 to 5 are emptied for the tests that follow, since the fixture rewrites row 0 only.
    for (int32_t r = 1; r < 6; ++r)
        Classification[r] = {NO_CLASSIFIED_CAR, 255, NO_CLASSIFIED_TIME};
}

// The time left is the limit less the time since StartMoment. The first row has 600000 - 60000 =
// 540000 ms, shown as 9:00. A start of 0 means the session has not begun, so the full 10:00 stands
// although the clock is at 61 s. With 699 s gone of 600 the unsigned difference would wrap to a
// huge value, so the result must stop at 0:00.
TEST_F(RacePanelsTest, TheTimeLeftIsNeverNegative) {
    struct Case {
        uint32_t limit, start, clock;
        const char* text;
    };
    const Case cases[] = {
        {600000, 1000, 61000, "TIME REMAINING 9:00"},
        {600000, 0, 61000, "TIME REMAINING 10:00"},
        {600000, 1000, 700000, "TIME REMAINING 0:00"},
        {65000, 1000, 1000, "TIME REMAINING 1:05"},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.TimeLimit = c.limit;
        StartMoment = c.start;
        SteadyClock = c.clock;
        HudPanelTimeLeft();
        EXPECT_NE(Find(MainFont, c.text), nullptr) << c.text;
    }
}

// A duel needs a line that both cars have a time for. When there is none, or a car number is not
// usable, HudPanelVersus draws the lap times so that the band is not left empty.
TEST_F(RacePanelsTest, ADuelWithoutAGapShowsTheLapTimes) {
    const int32_t other = Classification[0].Car;
    Viewed().Laps = 1;
    Viewed().LapLineState = 1;  // the first lap's start line has no time
    // The car behind is the first argument and the car ahead the second.
    HudPanelVersus(GameVars.ViewedCar, other);
    EXPECT_NE(Find(MainFont, "THIS LAP"), nullptr);
    Clear();
    // An index beyond the Cars array has to be refused before any of that car's fields are read.
    HudPanelVersus(GameVars.ViewedCar, MAX_CARS + 3);
    EXPECT_NE(Find(MainFont, "THIS LAP"), nullptr) << "a car outside the table";
}

// Takes one race over its limit in two steps, first the message alone and then the exit, so the
// second call runs on the state the first one left.
TEST_F(RacePanelsTest, ADemoRaceEndsAtItsTimeLimit) {
    GameVars.DemoMode = 1;
    GameVars.TimeLimit = 60000;
    GameVars.RaceExit = 0;
    StartMoment = 1000;
    // One millisecond past the limit: the message is up but the race goes on.
    SteadyClock = 1000 + 60001;
    DrawRaceMessages();
    EXPECT_EQ(GameVars.RaceExit, 0);
    EXPECT_NE(Find(MainFont, "TIME REMAINING 0:00"), nullptr);
    // One millisecond past the 3 s that follow the limit, which is when the exit code and the
    // sound fade are set.
    SteadyClock = 1000 + 63001;
    DrawRaceMessages();
    EXPECT_EQ(GameVars.RaceExit, 8);
    EXPECT_EQ(GameVars.SoundFade, 1);
    // The fixture's SetUp does not write these two, so the exit would still be pending in later
    // tests.
    GameVars.RaceExit = 0;
    GameVars.SoundFade = 0;
    GameVars.DemoMode = 0;
}

// A demo race of 60 s: the time-remaining panel once more than the limit has passed, the race
// left (code 8, the sound fading, the screen fading to black at 16 a step) once more than 3 s
// after it.
TEST_F(RacePanelsTest, ADemoRaceShowsItsTimeUpOnlyPastTheLimit) {
    struct Case {
        uint32_t elapsed;
        bool timeUp;
        uint8_t exit;
    };
    // The values come in pairs around the two limits. At exactly 60000 and exactly 63000 the step
    // has not been taken; one millisecond later it has.
    const Case cases[] = {
        {59999, false, 0}, {60000, false, 0}, {60001, true, 0}, {63000, true, 0}, {63001, true, 8}};
    GameVars.DemoMode = 1;
    GameVars.TimeLimit = 60000;
    StartMoment = 1000;
    for (const Case& c : cases) {
        Clear();
        GameVars.RaceExit = 0;
        GameVars.SoundFade = 0;
        // No panel may be holding the band from the case before, so each case starts with a free
        // choice.
        HudPanelTimer = 0;
        // Cleared like the exit code and the sound fade, so that -16 can only come from this
        // case's call.
        FadeSpeed = 0;
        SteadyClock = 1000 + c.elapsed;
        DrawRaceMessages();
        EXPECT_EQ(Find(MainFont, "TIME REMAINING 0:00") != nullptr, c.timeUp) << c.elapsed;
        EXPECT_EQ(GameVars.RaceExit, c.exit) << c.elapsed;
        EXPECT_EQ(GameVars.SoundFade, c.exit == 8 ? 1 : 0) << c.elapsed;
        EXPECT_EQ(FadeSpeed, c.exit == 8 ? -16 : 0) << c.elapsed;
    }
    FadeSpeed = 0;
    GameVars.RaceExit = 0;
    GameVars.SoundFade = 0;
    GameVars.DemoMode = 0;
}

// Checks the layout by bounds instead of exact places: each text must lie within the screen's
// width of 320 and between y 180 and 240. The data is chosen to make the texts wide.
TEST_F(RacePanelsTest, EveryPanelTextStaysInTheBand) {
    void (*const panels[])() = {HudPanelLapTimes,       HudPanelLapsLeft, HudPanelTimeLeft,
                                HudPanelClassification, HudPanelNearest,  HudPanelLeader,
                                HudPanelFastestLap,     HudPanelFuel,     HudPanelInPits};
    // With equal laps all rows show times, and the gaps grow by 99.999 s a row up to 499.995 s in
    // the sixth, which makes the gap texts long.
    for (int32_t k = 0; k < 6; ++k)
        Classification[k] = {static_cast<uint8_t>(k), 4, static_cast<uint32_t>(400000 + 99999 * k)};
    // With 499 s gone this leaves 5500 s, or 91:40, so the minutes take two digits.
    GameVars.TimeLimit = 5999000;
    // The fastest-lap panel needs a holder who drives in this race; without one it would draw the
    // lap times and its own layout would go unmeasured.
    BestLapDriver = Cars[0].Driver;
    for (auto panel : panels) {
        Clear();
        // The panel is drawn and its texts are checked inside the callable given to Show, so the
        // checks see the strings of that drawing.
        const auto draw = [&] {
            panel();
            for (StringNode* s : Strings()) {
                EXPECT_GE(s->X, 0);
                EXPECT_LE(s->X + hud_test::Width(s), 320) << s->X << "," << s->Y;
                EXPECT_GE(s->Y, 180) << "inside the band";
                // A line of text counts as 12 high, so the lowest allowed y is 228.
                EXPECT_LE(s->Y + 12, 240);
            }
        };
        Show("panel", draw);
    }
    for (int32_t k = 1; k < 6; ++k)
        Classification[k] = {NO_CLASSIFIED_CAR, 255, NO_CLASSIFIED_TIME};
}

// Every driver's lines with the widest values beside them, in every language: no two texts of a
// panel meet and none leaves the screen.
TEST_F(RacePanelsTest, NoTwoPanelTextsMeetInAnyLanguage) {
    struct Panel {
        const char* name;
        void (*draw)();
    };
    const Panel panels[] = {{"lap times", HudPanelLapTimes},
                            {"fastest lap", HudPanelFastestLap},
                            {"fuel", HudPanelFuel},
                            {"in pits", HudPanelInPits}};
    Viewed().LapLineState = 1;
    Viewed().Laps = 5;
    // Only 100 ms past the finish line, so the lap-times panel shows the long FINISH LINE label
    // with the last lap's time and not the running time.
    Viewed().LineTime = SteadyClock - 100;
    // 599999 ms is 9:59.999, the longest time with a single minute digit.
    Viewed().LastLapTime = 599999;
    Viewed().QualifyingTime = 599999;
    Viewed().CarNumber = 26;
    // An empty tank gives OUT OF FUEL, which is shown whatever the flash counter says. A merely
    // low tank could be measured in the moment its text is off.
    Viewed().Fuel = 0;
    BestLapDriver = -1;
    // The loops overwrite the language and the viewed car's driver, and the fixture's SetUp sets
    // neither, so both are kept for the end.
    const uint8_t language = GameVars.Language;
    const int16_t driver = Viewed().Driver;
    int32_t widest = 0;
    for (int32_t lang = 0; lang < LANGUAGE_COUNT; ++lang) {
        GameVars.Language = static_cast<uint8_t>(lang);
        for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
            Viewed().Driver = static_cast<int16_t>(d);
            for (const Panel& panel : panels) {
                Clear();
                panel.draw();
                const auto texts = Strings();
                for (size_t i = 0; i < texts.size(); ++i) {
                    const StringNode* a = texts[i];
                    const int32_t aw = hud_test::Width(a);
                    widest = std::max(widest, aw);
                    EXPECT_GE(a->X, 0) << panel.name << " driver " << d;
                    EXPECT_LE(a->X + aw, 320) << panel.name << " driver " << d;
                    // Starting at i + 1 compares each pair once and no text with itself.
                    for (size_t j = i + 1; j < texts.size(); ++j) {
                        const StringNode* b = texts[j];
                        // Texts 12 or more apart in y are on different lines and cannot touch. The
                        // panel lines at 185 and 198 are 13 apart, so only texts on one line go on
                        // to the x check.
                        if (std::abs(a->Y - b->Y) >= 12) continue;
                        // Edges that just touch count as apart: a text from 58 to 100 and one
                        // starting at 100 pass.
                        const bool apart = a->X + aw <= b->X || b->X + hud_test::Width(b) <= a->X;
                        EXPECT_TRUE(apart) << panel.name << ", language " << lang << ", driver "
                                           << d << ": texts at " << a->X << "," << a->Y << " and "
                                           << b->X << "," << b->Y << " meet";
                    }
                }
            }
        }
    }
    // If the widths all came back as zero, the overlap checks would pass without testing anything.
    // This makes sure real widths were compared.
    EXPECT_GT(widest, 40) << "the texts were measured";
    GameVars.Language = language;
    Viewed().Driver = driver;
}

TEST_F(RacePanelsTest, AGrandPrixFrameShowsTheBandAndItsPanel) {
    Viewed().LapLineState = 2;
    // One second is within the 5 s in which a split stays on show, so the panel gives 31.234 and
    // not the running time.
    Viewed().LineTime = SteadyClock - 1000;
    Viewed().Split1Time = 31234;
    // A running timer keeps the panel set on the next line on show; at zero the rotation would
    // choose one itself.
    HudPanelTimer = 10;
    HudPanel = HudPanelLapTimes;
    Show("grand_prix", [] {
        DrawRaceMessages();
        EXPECT_NE(Find(MainFont, "INTERMEDIATE 1"), nullptr);
        EXPECT_NE(Find(TimingFont, "31.234"), nullptr);
    });
}

// A session best of 1:20.000 (splits 30 and 55 s) by nobody known, 1:21.000 before it.
void SetSessionBest() {
    BestLap = 80000;
    BestSplit1 = 30000;
    BestSplit2 = 55000;
    // -1 stands for a best without a known holder, and the board then writes FUDGE in place of a
    // surname.
    BestLapDriver = -1;
    PrevBestLap = 81000;
    PrevBestDriver = -1;
}

// A first look at the board: each case lists texts that must be there but not where. The larger
// table further down fixes the places, colours and time limits.
TEST_F(RacePanelsTest, TheTimingBoardComparesTheLapWithTheSessionsBest) {
    GameVars.Session = SESSION_QUALIFY;
    struct Case {
        const char* why;
        void (*setup)();
        std::vector<std::pair<int32_t, const char*>> texts;  // font index 0 main, 1 timing
    };
    const Case cases[] = {
        {"no best, before the line",
         [] {
             // Without a session best there is nothing to compare with, and before the first line
             // there is no lap to time either, so 0.0 is expected.
             BestLap = NO_LAP_TIME;
             Viewed().LapLineState = 0;
         },
         {{1, "0.0"}}},
        {"no best, just past split 1",
         [] {
             BestLap = NO_LAP_TIME;
             Viewed().LapLineState = 2;
             Viewed().LineTime = SteadyClock - 100;
             Viewed().Split1Time = 31000;
         },
         {{1, "31.000"}}},
        {"past split 1: own split, the difference and the best split",
         [] {
             SetSessionBest();
             Viewed().LapLineState = 2;
             Viewed().LineTime = SteadyClock - 100;
             // The car's 29500 against the best split of 30000 gives -0.500. A minus means the car
             // is faster.
             Viewed().Split1Time = 29500;
         },
         {{1, "29.500"}, {1, "-0.500"}, {1, "30.000"}, {0, "FUDGE"}}},
        {"later in the lap: running time and the best split 2",
         [] {
             SetSessionBest();
             Viewed().LapLineState = 2;
             // Six seconds after split 1 its time is no longer held, so the running 40.0 returns
             // and the reference moves on to the next split, 55.000.
             Viewed().LapStartTime = SteadyClock - 40000;
             Viewed().LineTime = SteadyClock - 6000;
         },
         {{1, "40.0"}, {1, "55.000"}}},
        {"a lap done, no position gained",
         [] {
             SetSessionBest();
             Viewed().LapLineState = 1;
             // A new lap starts on the finish line, so both moments are the same.
             Viewed().LapStartTime = Viewed().LineTime = SteadyClock - 3000;
             Viewed().LastLapTime = 80000;
             // SplitDelta is positive for time gained, and the board shows it with the sign
             // turned: 1000 becomes -1.000.
             Viewed().SplitDelta = 1000;
             Viewed().QualifyingPlace = 0;
         },
         {{1, "1:20.000"}, {1, "-1.000"}, {1, "1:21.000"}}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Has to follow SetUp, which puts the session back to a race.
        GameVars.Session = SESSION_QUALIFY;
        c.setup();
        DrawTimingBoard();
        for (const auto& [font, text] : c.texts)
            EXPECT_NE(Find(font == 0 ? MainFont : TimingFont, text), nullptr)
                << c.why << ": " << text;
        // The board's texts are on layer 8. The band test further down relies on this to tell the
        // board from the other panels.
        for (StringNode* n : Strings()) EXPECT_EQ(n->Layer, 8) << c.why;
    }
    // The session's bests are not part of the fixture's state, so they are cleared for the next
    // test.
    BestLap = NO_LAP_TIME;
    PrevBestLap = NO_LAP_TIME;
}

// The reference's driver, centred on 55 at y 185, is the session best's holder, the roster's
// first driver too; "FUDGE" when the best has no holder.
TEST_F(RacePanelsTest, TheTimingBoardNamesTheBestsHolder) {
    // No holder, the roster's first driver and another one. Driver 0 is the case that matters: a
    // test for "greater than zero" would call him FUDGE.
    const int16_t holders[] = {-1, 0, 5};
    for (const int16_t holder : holders) {
        SetUp();
        GameVars.Session = SESSION_QUALIFY;
        SetSessionBest();
        BestLapDriver = holder;
        Viewed().LapLineState = 2;
        Viewed().LineTime = SteadyClock - 100;
        // Just past split 1 the board has a reference to show, and with it the holder's name.
        Viewed().Split1Time = 29500;
        DrawTimingBoard();
        const std::string name = holder < 0 ? "FUDGE" : GetDriverSurname(holder);
        StringNode* shown = nullptr;
        // The text is looked up by its place and not by its words, so a wrong name is found and
        // then fails the comparison below instead of passing for missing.
        for (StringNode* n : Strings())
            if (n->Y == 185 && hud_test::CentredOn(n, 55)) shown = n;
        ASSERT_NE(shown, nullptr) << "holder " << holder;
        EXPECT_TRUE(hud_test::Holds(shown, MainFont, name.c_str())) << "holder " << holder;
    }
    BestLap = NO_LAP_TIME;
    PrevBestLap = NO_LAP_TIME;
}

// The timing board's rules, read from what it draws: the car's own value at x 240 and the
// reference at x 30, both amber in the timing font on row 198; the difference cyan, centred on 160;
// the reference's driver centred on 55 at y 185; the position plate at (40, 190). A session best of
// 1:20.000 (splits 30 and 55 s) by one driver, 1:21.000 before it by another.
TEST_F(RacePanelsTest, TheTimingBoardShowsEachTimeWhereAndWhenItsRulesSay) {
    constexpr int16_t BEST_DRIVER = 5, PREVIOUS_DRIVER = 7;
    struct Text {
        const char* text;
        int32_t x;  // the left edge; the centre for the difference
    };
    // The cases pin when each view ends. A split is held at 4900 ms after its line and gone at
    // 5000. A finished lap is held at 7900 ms and gone at 8000. After a place gained, the old best
    // gives way to the position plate between 900 and 1000 ms, or between 1900 and 2000 ms when
    // there was no best before.
    struct Case {
        const char* why;
        bool best;                // a session best exists
        bool previous;            // a best before it
        uint8_t state;            // the car's lap-line state
        int32_t sinceStart;       // ms since the car's lap started
        // For the running time the lap's start counts, for how long a result stays the last line.
        // On a lap without a split yet the two are equal.
        int32_t sinceLine;        // ms since its last timing line
        // Above zero the finished lap is shown with its difference. At zero the lap was no faster,
        // and the board depends on whether the car has a best of its own: without one it runs on
        // with 3.0, with one it shows 1:20.000.
        int32_t delta;            // the lap delta
        uint8_t gained;           // the qualifying place the lap gained, 0 none
        bool ownBest;             // the car has a best lap
        // The list is complete: the number of texts on the row is compared too, so an extra time
        // fails the case.
        std::vector<Text> times;  // the timing font's texts of row 198
        // -2 is used for no name because -1 already means a best without a holder.
        int16_t name;             // the reference's driver, -2 none shown
        bool plate;
        // The two tag sprites at y 220. The table expects them whenever a split or a faster lap is
        // held on the board, and not beside a running time.
        bool tags;
    };
    // clang-format off
    const Case cases[] = {
        {"no best, before the line", false, false, 0, 9000, 9000, 0, 0, false,
         {{"0.0", 240}}, -2, false, false},
        {"no best, on a lap", false, false, 1, 12345, 12345, 0, 0, false,
         {{"12.3", 240}}, -2, false, false},
        {"no best, just past split 1", false, false, 2, 40000, 4900, 0, 0, false,
         {{"29.500", 240}}, -2, false, true},
        {"no best, well past split 1", false, false, 2, 40000, 5000, 0, 0, false,
         {{"40.0", 240}}, -2, false, false},
        {"no best, just past split 2", false, false, 3, 60000, 100, 0, 0, false,
         {{"58.000", 240}}, -2, false, true},
        {"a lap done, no place gained", true, true, 1, 3000, 3000, 1000, 0, true,
         {{"1:19.000", 240}, {"-1.000", 160}, {"1:21.000", 30}}, BEST_DRIVER, false, true},
        {"a lap done, still shown at 7.9 s", true, true, 1, 7900, 7900, 1000, 0, true,
         {{"1:19.000", 240}, {"-1.000", 160}, {"1:21.000", 30}}, BEST_DRIVER, false, true},
        {"a lap done, a place gained, at first", true, true, 1, 900, 900, 1000, 3, true,
         {{"1:19.000", 240}, {"-1.000", 160}, {"1:21.000", 30}}, PREVIOUS_DRIVER, false, true},
        {"a lap done, a place gained, then its plate", true, true, 1, 1000, 1000, 1000, 3, true,
         {{"1:19.000", 240}, {"-1.000", 160}}, -2, true, true},
        {"the first best, at first", true, false, 1, 1900, 1900, 1000, 3, true,
         {{"1:19.000", 240}}, -2, false, true},
        {"the first best, then its plate", true, false, 1, 2000, 2000, 1000, 3, true,
         {{"1:19.000", 240}}, -2, true, true},
        {"a lap done, no faster, no best of its own", true, true, 1, 3000, 3000, 0, 0, false,
         {{"3.0", 240}}, -2, false, false},
        {"a lap done, no faster, a best of its own", true, true, 1, 3000, 3000, 0, 0, true,
         {{"1:20.000", 240}}, -2, false, false},
        {"on the lap", true, true, 1, 8000, 8000, 1000, 0, true,
         {{"8.0", 240}}, -2, false, false},
        {"on the lap, the split to beat", true, true, 1, 12000, 12000, 1000, 0, true,
         {{"12.0", 240}, {"30.000", 30}}, BEST_DRIVER, false, false},
        {"just past split 1", true, true, 2, 29500, 4900, 0, 0, true,
         {{"29.500", 240}, {"-0.500", 160}, {"30.000", 30}}, BEST_DRIVER, false, true},
        {"well past split 1", true, true, 2, 40000, 5000, 0, 0, true,
         {{"40.0", 240}, {"55.000", 30}}, BEST_DRIVER, false, false},
        {"just past split 2", true, true, 3, 58000, 0, 0, 0, true,
         {{"58.000", 240}, {"+3.000", 160}, {"55.000", 30}}, BEST_DRIVER, false, true},
        {"well past split 2", true, true, 3, 70000, 6000, 0, 0, true,
         {{"1:10.0", 240}, {"1:20.000", 30}}, BEST_DRIVER, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        GameVars.Session = SESSION_QUALIFY;
        BestLap = c.best ? 80000 : NO_LAP_TIME;
        // The splits, and the drivers below, are set even when the case has no best. The cases
        // without one expect a single time on the row, so the missing BestLap alone must keep
        // these values off the board.
        BestSplit1 = 30000;
        BestSplit2 = 55000;
        BestLapDriver = BEST_DRIVER;
        PrevBestLap = c.previous ? 81000 : NO_LAP_TIME;
        PrevBestDriver = PREVIOUS_DRIVER;
        Car& car = Viewed();
        car.LapLineState = c.state;
        car.LapStartTime = SteadyClock - static_cast<uint32_t>(c.sinceStart);
        car.LineTime = SteadyClock - static_cast<uint32_t>(c.sinceLine);
        car.Split1Time = 29500;
        car.Split2Time = 58000;
        // The times are all different, 79000 for the last lap, 80000 for the session's best and
        // 81000 for the one before, so the expected text shows which of them the board took.
        car.LastLapTime = 79000;
        car.SplitDelta = c.delta;
        car.QualifyingPlace = c.gained;
        car.QualifyingTime = c.ownBest ? 79000 : NO_LAP_TIME;
        DrawTimingBoard();
        std::vector<StringNode*> row;
        for (StringNode* n : Strings())
            if (n->Y == 198) row.push_back(n);
        EXPECT_EQ(row.size(), c.times.size());
        for (const Text& t : c.times) {
            SCOPED_TRACE(t.text);
            StringNode* n = Find(TimingFont, t.text);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Y, 198);
            // 160 is used by the difference alone, so it also selects the centred check and the
            // cyan colour in place of amber.
            const bool delta = t.x == 160;
            if (delta) {
                EXPECT_TRUE(hud_test::CentredOn(n, t.x)) << n->X;
            } else {
                EXPECT_EQ(n->X, t.x);
            }
            EXPECT_EQ(n->R, delta ? 0 : 224);
            EXPECT_EQ(n->G, delta ? 240 : 160);
            EXPECT_EQ(n->B, delta ? 240 : 0);
        }
        // The names over the board: the viewed driver's at 265, the reference's at 55.
        int32_t names = 0;
        for (StringNode* n : Strings())
            if (n->Y == 185 && hud_test::CentredOn(n, 55)) {
                ++names;
                EXPECT_TRUE(hud_test::Holds(n, MainFont, GetDriverSurname(c.name)));
            }
        EXPECT_EQ(names, c.name == -2 ? 0 : 1);
        StringNode* own = nullptr;
        // This name is searched by its words first and its place is checked afterwards, the
        // reverse of the reference's name.
        for (StringNode* n : Strings())
            if (n->Y == 185 && hud_test::Holds(n, MainFont, GetDriverSurname(car.Driver))) own = n;
        ASSERT_NE(own, nullptr) << "the viewed driver's name";
        EXPECT_TRUE(hud_test::CentredOn(own, 265)) << own->X;
        EXPECT_EQ(own->R, 240);
        EXPECT_EQ(own->B, 240);
        // The expected flag is compared with the presence, so a plate drawn too early fails just
        // as a missing one does. The tags below are checked in the same way.
        EXPECT_EQ(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 40, 190), c.plate);
        EXPECT_EQ(hud_test::HasSprite(RaceSpriteFrames.TagA, 80, 220), c.tags);
        EXPECT_EQ(hud_test::HasSprite(RaceSpriteFrames.TagB, 160, 220), c.tags);
    }
    BestLap = NO_LAP_TIME;
    PrevBestLap = NO_LAP_TIME;
}

// A text a panel shows: its font, words, where it stands and its colour.
enum Anchor { LEFT, CENTRE, RIGHT };
struct Shown {
    int32_t font;  // 0 MainFont, 1 TimingFont
    std::string text;
    // Decides what x means: the left edge, the middle, or the right edge, which is the text's X
    // plus its width. Texts that end at a fixed x can thus be listed without knowing how wide they
    // are.
    Anchor anchor;
    int32_t x, y;
    uint8_t r, g, b;
};

// Each text shown once, where and in the colour its panel puts it; with `only`, nothing else.
void ExpectTexts(const std::vector<Shown>& texts, const std::string& what, bool only = true) {
    for (const Shown& t : texts) {
        // The one on its line when the same words show twice (two drivers of one name).
        const int32_t font = t.font == 0 ? MainFont : TimingFont;
        StringNode* n = Find(font, t.text.c_str());
        // A failed ASSERT leaves this function only, not the test that called it, so the caller
        // goes on with its next checks.
        ASSERT_NE(n, nullptr) << what << ": " << t.text;
        for (StringNode* other : Strings())
            if (other->Y == t.y && hud_test::Holds(other, font, t.text.c_str())) n = other;
        const int32_t w = hud_test::Width(n);
        if (t.anchor == CENTRE) {
            EXPECT_TRUE(hud_test::CentredOn(n, t.x)) << what << ": " << t.text << " at " << n->X;
        } else {
            EXPECT_EQ(t.anchor == LEFT ? n->X : n->X + w, t.x) << what << ": " << t.text;
        }
        EXPECT_EQ(n->Y, t.y) << what << ": " << t.text;
        EXPECT_EQ(n->R, t.r) << what << ": " << t.text;
        EXPECT_EQ(n->G, t.g) << what << ": " << t.text;
        EXPECT_EQ(n->B, t.b) << what << ": " << t.text;
    }
    if (only) {
        // With each listed text found above, an equal count shows that the panel drew nothing
        // beyond the list. Callers that list only some of the texts pass false.
        EXPECT_EQ(Strings().size(), texts.size()) << what;
    }
}

// Builds the expected line, surname and car number, from the car as it is now. Call it after the
// driver and the number have been set.
std::string DriverLine(int32_t car) {
    return std::string(GetDriverSurname(Cars[car].Driver)) + " " +
           std::to_string(Cars[car].CarNumber);
}
// Goes from the car's driver to the roster and from there to the team, and joins the team's name
// and engine. The driver must be a valid roster index, so it cannot be used for a car holding -1.
std::string TeamLine(int32_t car) {
    const TeamRosterEntry& t = TeamRoster[DriverRoster[Cars[car].Driver].Team];
    return std::string(t.Name) + " " + t.Engine;
}

// The panels' texts, each where its panel puts it: the driver line at (58, 185) in white and the
// team line under it in light blue, the value in the timing font at (240, 198), the label ending
// at 288, the centred messages, and the position plate at (24, 185) in the race.
TEST_F(RacePanelsTest, EachPanelsTextsStandWhereThePanelPutsThem) {
    const int32_t v = GameVars.ViewedCar;
    const int16_t driver = Viewed().Driver;
    const uint16_t number = Viewed().CarNumber;
    // Set before the two expected lines are built, which then serve all cases. The fixture's SetUp
    // writes neither the driver nor the number, so the values last through the loop.
    Viewed().Driver = 4;
    Viewed().CarNumber = 12;
    const std::string line = DriverLine(v), team = TeamLine(v);
    const Shown driverLine{0, line, LEFT, 58, 185, 240, 240, 240};
    const Shown teamLine{0, team, LEFT, 58, 198, 96, 160, 224};
    struct Case {
        const char* what;
        void (*setup)();
        void (*panel)();
        std::vector<Shown> texts;
        int32_t plate;  // the position on the plate at (24, 185), 0 none
    };
    const Case cases[] = {
        {"finished: the best lap",
         [] {
             // The finishing place 4 is expected on the plate, not the running position 3 from the
             // fixture.
             Viewed().FinishPosition = 4;
             Viewed().QualifyingTime = 83456;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "1:23.456", LEFT, 240, 198, 224, 160, 0},
          {0, "BEST LAP", RIGHT, 288, 185, 240, 240, 240}},
         4},
        {"split 1 for 5 s",
         [] {
             Viewed().LapLineState = 2;
             // The last millisecond in which the split is shown; a case below has 5000 and gets
             // the running time.
             Viewed().LineTime = SteadyClock - 4999;
             Viewed().Split1Time = 31234;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "31.234", LEFT, 240, 198, 224, 160, 0},
          {0, "INTERMEDIATE 1", RIGHT, 288, 185, 240, 240, 240}},
         3},
        {"split 2",
         [] {
             Viewed().LapLineState = 3;
             Viewed().LineTime = SteadyClock - 10;
             Viewed().Split2Time = 61234;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "1:01.234", LEFT, 240, 198, 224, 160, 0},
          {0, "INTERMEDIATE 2", RIGHT, 288, 185, 240, 240, 240}},
         3},
        {"split 2 after 5 s: the running time",
         [] {
             Viewed().LapLineState = 3;
             Viewed().LineTime = SteadyClock - 5000;
             // 65432 ms is 1:05.4. A running time has tenths only, while split and lap times have
             // thousandths.
             Viewed().LapStartTime = SteadyClock - 65432;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "1:05.4", LEFT, 240, 198, 224, 160, 0},
          {0, "THIS LAP", RIGHT, 288, 185, 240, 240, 240}},
         3},
        {"the finish line after a lap",
         [] {
             Viewed().LapLineState = 1;
             // On its second lap the car has a finished lap behind it, so the line shows
             // LastLapTime. The next case, with Laps at 1, has none and shows the running 1.2.
             Viewed().Laps = 2;
             Viewed().LineTime = SteadyClock - 100;
             Viewed().LastLapTime = 91234;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "1:31.234", LEFT, 240, 198, 224, 160, 0},
          {0, "FINISH LINE", RIGHT, 288, 185, 240, 240, 240}},
         3},
        {"the first lap's start line",
         [] {
             Viewed().LapLineState = 1;
             Viewed().Laps = 1;
             Viewed().LineTime = Viewed().LapStartTime = SteadyClock - 1234;
         },
         HudPanelLapTimes,
         {driverLine,
          teamLine,
          {1, "1.2", LEFT, 240, 198, 224, 160, 0},
          {0, "THIS LAP", RIGHT, 288, 185, 240, 240, 240}},
         3},
        {"before the first line: no time",
         [] { Viewed().LapLineState = 0; },
         HudPanelLapTimes,
         {driverLine, teamLine},
         3},
        {"the last lap",
         [] { Leader().Laps = 9; },
         HudPanelLapsLeft,
         {{0, "LAST LAP", CENTRE, 160, 185, 240, 208, 0}},
         0},
        {"laps remaining",
         [] { Leader().Laps = 8; },
         HudPanelLapsLeft,
         {{0, "2 LAPS REMAINING", CENTRE, 160, 185, 240, 208, 0}},
         0},
        {"laps remaining with car 0 leading",
         [] {
             // Again car 0 as a real leader. The laps left come from the leader's count: 10 - 7 =
             // 3.
             Classification[0].Car = 0;
             Cars[0].Laps = 7;
         },
         HudPanelLapsLeft,
         {{0, "3 LAPS REMAINING", CENTRE, 160, 185, 240, 208, 0}},
         0},
        {"time remaining",
         [] {
             GameVars.TimeLimit = 754000;
             // With no start moment nothing has been used up, so the limit shows in full: 754000
             // ms is 12:34.
             StartMoment = 0;
         },
         HudPanelTimeLeft,
         {{0, "TIME REMAINING 12:34", CENTRE, 160, 185, 224, 160, 0}},
         0},
        {"out of fuel, steady",
         [] {
             // OUT OF FUEL does not flash, so it is expected at a counter of 0 as well.
             Viewed().Fuel = 0;
             GameVars.FlashCounter = 0;
         },
         HudPanelFuel,
         {driverLine, teamLine, {0, "OUT OF FUEL", RIGHT, 288, 198, 208, 128, 128}},
         3},
        {"low fuel, flashing on",
         [] {
             // The smallest amount that is not empty, 1 / 65536, which makes the text LOW FUEL.
             Viewed().Fuel = 1;
             GameVars.FlashCounter = 16;
         },
         HudPanelFuel,
         {driverLine, teamLine, {0, "LOW FUEL", RIGHT, 288, 198, 208, 128, 128}},
         3},
        {"low fuel, flashing off",
         [] {
             Viewed().Fuel = 1;
             // Only the warning goes out in the off phase; the driver and team lines and the plate
             // stay.
             GameVars.FlashCounter = 55;
         },
         HudPanelFuel,
         {driverLine, teamLine},
         3},
        {"low fuel in qualifying: no plate",
         [] {
             Viewed().Fuel = 0;
             // The position plate belongs to the race. The same panel in qualifying has the same
             // texts without it.
             GameVars.Session = SESSION_QUALIFY;
         },
         HudPanelFuel,
         {driverLine, teamLine, {0, "OUT OF FUEL", RIGHT, 288, 198, 208, 128, 128}},
         0},
        {"in pits, no stop yet",
         [] {
             // PitStopTimes is outside the fixture's SetUp, so each pit case sets it and does not
             // inherit the value of the case before.
             PitStopTimes[GameVars.ViewedCar] = 0;
             Viewed().PitStopStart = 0;
         },
         HudPanelInPits,
         {driverLine,
          teamLine,
          {0, "IN PITS", CENTRE, 265, 185, 240, 240, 240},
          {1, "0.0", LEFT, 240, 198, 224, 160, 0}},
         3},
        {"in pits, stopping",
         [] {
             PitStopTimes[GameVars.ViewedCar] = 0;
             // The car has stopped and the stop is not over, so the panel counts from
             // PitStopStart: 12345 ms is 12.3.
             Viewed().PitStopStart = SteadyClock - 12345;
         },
         HudPanelInPits,
         {driverLine,
          teamLine,
          {0, "IN PITS", CENTRE, 265, 185, 240, 240, 240},
          {1, "12.3", LEFT, 240, 198, 224, 160, 0}},
         3},
        {"in pits, the stop's time",
         [] {
             // Once the stop has a time, that is shown even though PitStopStart is still set. The
             // tenths are cut and not rounded: 23456 gives 23.4.
             PitStopTimes[GameVars.ViewedCar] = 23456;
             Viewed().PitStopStart = SteadyClock - 12345;
         },
         HudPanelInPits,
         {driverLine,
          teamLine,
          {0, "IN PITS", CENTRE, 265, 185, 240, 240, 240},
          {1, "23.4", LEFT, 240, 198, 224, 160, 0}},
         3},
        {"in pits in practice: no plate",
         [] {
             PitStopTimes[GameVars.ViewedCar] = 0;
             Viewed().PitStopStart = 0;
             GameVars.Session = SESSION_PRACTICE;
         },
         HudPanelInPits,
         {driverLine,
          teamLine,
          {0, "IN PITS", CENTRE, 265, 185, 240, 240, 240},
          {1, "0.0", LEFT, 240, 198, 224, 160, 0}},
         0},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        c.panel();
        ExpectTexts(c.texts, c.what);
        EXPECT_EQ(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 24, 185), c.plate != 0)
            << c.what;
        if (c.plate != 0) {
            // The digit stands 9 right of the plate's corner and 3 below it, and its sprite is
            // found by adding the position to Number0.
            EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.Number0 + c.plate, 33, 188)) << c.what;
        }
    }
    // The fastest lap: its holder's lines at x 28 and his best lap in yellow.
    SetUp();
    const int32_t holder = Classification[0].Car;
    // The best lap is stored by driver and not by car, so the panel has to find the car which that
    // driver is in.
    BestLapDriver = Cars[holder].Driver;
    Cars[holder].QualifyingTime = 88888;
    HudPanelFastestLap();
    ExpectTexts({{0, DriverLine(holder), LEFT, 28, 185, 240, 240, 240},
                 {0, TeamLine(holder), LEFT, 28, 198, 96, 160, 224},
                 {0, "FASTEST LAP", CENTRE, 265, 185, 240, 240, 240},
                 {1, "1:28.888", LEFT, 240, 198, 240, 208, 0}},
                "fastest lap");
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.TagA, 80, 220));
    BestLapDriver = -1;
    PitStopTimes[v] = 0;
    Viewed().Driver = driver;
    Viewed().CarNumber = number;
}

// The fastest-lap panel names a car of this race: a car slot past the field that still holds the
// holder's driver (or no driver, with no fastest lap yet) is not read.
TEST_F(RacePanelsTest, TheFastestLapPanelReadsOnlyTheCarsInTheRace) {
    const Car saved[2] = {Cars[2], Cars[5]};
    const uint16_t cars = GameVars.NumCars;
    GameVars.NumCars = 4;
    for (const int16_t driver : {int16_t{0}, int16_t{34}}) {  // the roster's first and last
        Clear();
        Cars[2].Driver = Cars[5].Driver = driver;
        // Different times for the two cars show which one was read: 1:28.888 is the car in the
        // field, 1:17.777 the one past it.
        Cars[2].QualifyingTime = 88888;
        Cars[5].QualifyingTime = 77777;
        BestLapDriver = driver;
        HudPanelFastestLap();
        EXPECT_NE(Find(TimingFont, "1:28.888"), nullptr) << driver;
        EXPECT_EQ(Find(TimingFont, "1:17.777"), nullptr) << "the car past the field";
    }
    Clear();
    BestLapDriver = -1;
    // With no fastest lap the holder is -1, and so is the driver of this unused slot. A search
    // without the field's limit would match the two and show a fastest lap that nobody drove.
    Cars[5].Driver = -1;
    HudPanelFastestLap();
    EXPECT_EQ(Find(MainFont, "FASTEST LAP"), nullptr) << "no fastest lap yet";
    EXPECT_NE(Find(MainFont, "THIS LAP"), nullptr) << "but the lap times";
    Cars[2] = saved[0];
    Cars[5] = saved[1];
    GameVars.NumCars = cars;
}

// The classification panel's six rows in two columns of three, 13 apart from y 182: the surname
// ten past the column and the gap ending 148 past it, in yellow.
TEST_F(RacePanelsTest, TheClassificationPanelsRowsStandInTwoColumns) {
    const int32_t v = GameVars.ViewedCar;
    // Seven cars other than the viewed one, so that all six rows and one more can be filled.
    std::vector<int32_t> cars;
    for (int32_t c = 0; static_cast<int32_t>(cars.size()) < 7; ++c)
        if (c != v) cars.push_back(c);
    // A seventh classified car is not on the panel.
    const uint32_t times[7] = {400000, 401500, 402000, 410000, 399999, 420000, 403000};
    // Row by row against the leader's 7 laps and 400000 ms: 401500 gives +1.500 and 402000 gives
    // +2.000, 6 laps give +1 LAP and 5 laps +2 LAPS. The fifth car has the same laps but 399999
    // ms, less than the leader, so its gap would be negative and its row is left out.
    const uint8_t laps[7] = {7, 7, 7, 6, 7, 5, 7};
    for (int32_t r = 0; r < 7; ++r)
        Classification[r] = {static_cast<uint8_t>(cars[r]), laps[r], times[r]};
    HudPanelClassification();
    struct Row {
        int32_t x, y;
        const char* gap;  // nullptr: the row is skipped
    };
    // The rows run down the left column first and then down the right one.
    const Row rows[6] = {{8, 182, "7 LAPS"},   {8, 195, "+1.500"},  {8, 208, "+2.000"},
                         {156, 182, "+1 LAP"}, {156, 195, nullptr}, {156, 208, "+2 LAPS"}};
    std::vector<Shown> texts;
    for (int32_t r = 0; r < 6; ++r) {
        // A skipped row keeps its place empty; the sixth row still stands at y 208 and does not
        // move up.
        if (rows[r].gap == nullptr) continue;
        texts.push_back({0, GetDriverSurname(Cars[cars[r]].Driver), LEFT, rows[r].x + 10, rows[r].y,
                         240, 240, 240});
        texts.push_back({0, rows[r].gap, RIGHT, rows[r].x + 148, rows[r].y, 240, 208, 0});
    }
    // The full count is checked, which also proves the seventh car and the skipped row absent.
    ExpectTexts(texts, "classification");
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.TagA, 80, 220));
    // Without a leader's time, nothing.
    Clear();
    // The gaps are measured from the leader's time. Without it even the tag sprite must not be
    // drawn.
    Classification[0].Time = NO_CLASSIFIED_TIME;
    HudPanelClassification();
    EXPECT_TRUE(Strings().empty());
    EXPECT_FALSE(hud_test::HasSprite(RaceSpriteFrames.TagA, 80, 220));
    for (int32_t k = 1; k < 7; ++k)
        Classification[k] = {NO_CLASSIFIED_CAR, 255, NO_CLASSIFIED_TIME};
}

// A duel: the car ahead's name at (50, 195), the car behind's ending at 270, their plates at
// (16, 185) and (272, 185); the gap at the last line in yellow centred on 160, the gap at the
// line before it in brackets under it.
TEST_F(RacePanelsTest, TheDuelPanelShowsBothCarsAndTheGaps) {
    const int32_t behind = GameVars.ViewedCar, ahead = Classification[0].Car;
    for (const int32_t car : {behind, ahead}) {
        // Both cars are on the same lap and past the same line, so their times at that line can be
        // compared.
        Cars[car].Laps = 4;
        Cars[car].LapLineState = 2;
    }
    // A car reaches split 1 at its lap start plus its split: 100000 + 30000 = 130000 for the car
    // behind and 98000 + 30500 = 128500 for the car ahead, a gap of 1.500. At the line before, the
    // lap's start, it was 100000 - 98000 = 2.000.
    Cars[behind].LapStartTime = 100000;
    Cars[behind].Split1Time = 30000;
    Cars[ahead].LapStartTime = 98000;
    Cars[ahead].Split1Time = 30500;
    CarAIs[behind].Position = 5;
    CarAIs[ahead].Position = 4;
    HudPanelVersus(behind, ahead);
    ExpectTexts({{0, GetDriverSurname(Cars[ahead].Driver), LEFT, 50, 195, 240, 240, 240},
                 {0, GetDriverSurname(Cars[behind].Driver), RIGHT, 270, 195, 240, 240, 240},
                 {1, "+1.500", CENTRE, 160, 184, 240, 208, 0},
                 {1, "(+2.000)", CENTRE, 160, 204, 240, 208, 0}},
                "duel");
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 16, 185));
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.Number0 + 4, 16 + 9, 188));
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 272, 185));
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.Number0 + 5, 272 + 9, 188));
    // On the first lap's split there is no line before it: no brackets.
    Clear();
    for (const int32_t car : {behind, ahead}) Cars[car].Laps = 1;
    HudPanelVersus(behind, ahead);
    // Only the gap is listed, so the names and plates the panel also draws must not count against
    // it.
    ExpectTexts({{1, "+1.500", CENTRE, 160, 184, 240, 208, 0}}, "first lap", false);
    for (StringNode* n : Strings()) EXPECT_NE(n->Y, 204);
}

// The rival panel duels with the car of the other player's driver, when that car is in this race
// and is not the viewed car; otherwise it shows the lap times.
TEST_F(RacePanelsTest, TheRivalPanelDuelsWithTheOtherPlayersCar) {
    // The rival is car 1 or 2, whichever is not the viewed car, so it lies within the field of
    // four set below. Car 4 is then the first slot past it.
    const int32_t viewed = GameVars.ViewedCar, rival = viewed == 1 ? 2 : 1;
    const Car saved[3] = {Cars[viewed], Cars[rival], Cars[4]};
    const uint16_t cars = GameVars.NumCars;
    const int16_t playerDriver = GameVars.PlayerDriver[1];
    GameVars.NumCars = 4;
    Cars[viewed].PlayerSlot = 0;
    // Driver 9 is known here because one of the cases gives the other player this same driver.
    Cars[viewed].Driver = 9;
    for (const int32_t car : {viewed, rival}) {
        Cars[car].Laps = 4;
        Cars[car].LapLineState = 2;
    }
    // The same times as in the duel test, so +1.500 is the sign of a duel.
    Cars[viewed].LapStartTime = 100000;
    Cars[viewed].Split1Time = 30000;
    Cars[rival].LapStartTime = 98000;
    Cars[rival].Split1Time = 30500;
    CarAIs[viewed].Position = 3;
    CarAIs[rival].Position = 2;
    struct Case {
        const char* what;
        int16_t driver, rivalsCar, pastTheField;  // the other player's driver; the drivers of
                                                  // the rival's car and of car 4
        bool duel;
    };
    // With driver -1, the rival's car and car 4 hold -1 too, and equal numbers must not be taken
    // for a match. With 7, 8, 7 only car 4 has the driver, past the field. With 9, 8, 9 within the
    // field only the viewed car is known to have him, and it cannot duel itself.
    const Case cases[] = {
        {"the rival in the race", 7, 7, 7, true},
        {"the roster's first driver", 0, 0, 0, true},
        {"no other player", -1, -1, -1, false},
        {"the rival's car past the field", 7, 8, 7, false},
        {"the other player's driver is the viewed car's", 9, 8, 9, false},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.PlayerDriver[1] = c.driver;
        Cars[rival].Driver = c.rivalsCar;
        Cars[4].Driver = c.pastTheField;
        HudPanelRival();
        EXPECT_EQ(Find(TimingFont, "+1.500") != nullptr, c.duel) << c.what;
        // Together with the line above this asks for exactly one of the two, the duel's gap or the
        // lap times.
        EXPECT_EQ(Find(MainFont, "THIS LAP") == nullptr, c.duel) << c.what;
    }
    Cars[viewed] = saved[0];
    Cars[rival] = saved[1];
    Cars[4] = saved[2];
    GameVars.NumCars = cars;
    GameVars.PlayerDriver[1] = playerDriver;
}

// The leader panel duels with the car in first place, the viewed car behind it; with no car in
// first place, or the viewed car there, it shows the lap times.
TEST_F(RacePanelsTest, TheLeaderPanelDuelsWithTheCarInFirstPlace) {
    const int32_t viewed = GameVars.ViewedCar, leader = viewed == 1 ? 2 : 1;
    const Car saved[2] = {Cars[viewed], Cars[leader]};
    const uint16_t cars = GameVars.NumCars;
    uint8_t positions[MAX_CARS];
    // The loop below overwrites the positions of all cars, so all are kept and put back.
    for (int32_t car = 0; car < MAX_CARS; ++car) positions[car] = CarAIs[car].Position;
    GameVars.NumCars = 4;
    Cars[viewed].Driver = 9;
    Cars[leader].Driver = 7;
    for (const int32_t car : {viewed, leader}) {
        Cars[car].Laps = 4;
        Cars[car].LapLineState = 2;
    }
    Cars[viewed].LapStartTime = 100000;
    Cars[viewed].Split1Time = 30000;
    Cars[leader].LapStartTime = 98000;
    Cars[leader].Split1Time = 30500;
    struct Case {
        const char* what;
        uint8_t viewedAt, leaderAt;  // their positions; every other car 5th or below
        bool duel;
    };
    const Case cases[] = {
        {"a leader ahead", 3, 1, true},
        {"the leader just ahead", 2, 1, true},
        {"no car in first place", 3, 2, false},
        {"the viewed car leads", 1, 2, false},
    };
    for (const Case& c : cases) {
        Clear();
        // Other cars start at fifth or lower, so first place is held only when the case gives it
        // to one of the two.
        for (int32_t car = 0; car < MAX_CARS; ++car)
            CarAIs[car].Position = static_cast<uint8_t>(5 + car);
        CarAIs[viewed].Position = c.viewedAt;
        CarAIs[leader].Position = c.leaderAt;
        HudPanelLeader();
        EXPECT_EQ(Find(TimingFont, "+1.500") != nullptr, c.duel) << c.what;
        EXPECT_EQ(Find(MainFont, "THIS LAP") == nullptr, c.duel) << c.what;
        // The remaining checks are about the duel's layout, which the fallback does not have.
        if (!c.duel) continue;
        StringNode* ahead = Find(MainFont, GetDriverSurname(Cars[leader].Driver));
        ASSERT_NE(ahead, nullptr) << c.what;
        // The leader must take the left side, the place of the car ahead, which shows that the two
        // cars were passed in the right order.
        EXPECT_EQ(ahead->X, 50) << c.what;
        EXPECT_EQ(ahead->Y, 195) << c.what;
    }
    Cars[viewed] = saved[0];
    Cars[leader] = saved[1];
    for (int32_t car = 0; car < MAX_CARS; ++car) CarAIs[car].Position = positions[car];
    GameVars.NumCars = cars;
}

// Which panel the band shows by session: practice opens with the time remaining for its first
// 6 s, the pit lane shows the stop, a car short of fuel the fuel panel, else the timing board; the
// race shows the lap times once this machine's player is done, the fuel panel when short, else
// the rotation.
TEST_F(RacePanelsTest, TheBandShowsThePanelOfTheSession) {
    enum Panel { TIME_LEFT, IN_PITS, FUEL, BOARD, LAP_TIMES };
    struct Case {
        const char* what;
        int16_t session;
        uint32_t start;  // StartMoment
        int32_t since;   // ms since it
        bool inPits;
        int32_t fuel;  // 16.16
        bool done;     // this machine's player's session is over
        Panel panel;
    };
    // In 16.16 with ten laps: SHORT is 98303, one under the limit, and JUST is 98304, exactly on
    // it and no longer short.
    constexpr int32_t FULL = 50 << 16, SHORT = (15 << 16) / 10 - 1, JUST = (15 << 16) / 10;
    // Several rows meet two conditions at once to fix which one wins. The pit lane beats the
    // opening time message at 10 ms and beats low fuel in qualifying, and a finished race shows
    // the lap times although the car is short of fuel.
    const Case cases[] = {
        {"practice before its start", SESSION_PRACTICE, 0, 0, false, FULL, false, TIME_LEFT},
        {"practice, 5.999 s in", SESSION_PRACTICE, 1000, 5999, false, FULL, false, TIME_LEFT},
        {"practice, 6 s in", SESSION_PRACTICE, 1000, 6000, false, FULL, false, BOARD},
        {"practice in the pits at once", SESSION_PRACTICE, 1000, 10, true, FULL, false, IN_PITS},
        {"practice short of fuel", SESSION_PRACTICE, 1000, 9000, false, SHORT, false, FUEL},
        {"practice, just enough fuel", SESSION_PRACTICE, 1000, 9000, false, JUST, false, BOARD},
        {"qualifying at once", SESSION_QUALIFY, 1000, 10, false, FULL, false, BOARD},
        {"qualifying in the pits", SESSION_QUALIFY, 1000, 9000, true, SHORT, false, IN_PITS},
        {"qualifying short of fuel", SESSION_QUALIFY, 1000, 9000, false, SHORT, false, FUEL},
        {"the race", SESSION_RACE, 1000, 9000, false, FULL, false, LAP_TIMES},
        {"the race short of fuel", SESSION_RACE, 1000, 9000, false, SHORT, false, FUEL},
        {"the race done", SESSION_RACE, 1000, 9000, false, SHORT, true, LAP_TIMES},
        {"the race in the pits", SESSION_RACE, 1000, 9000, true, FULL, false, IN_PITS},
    };
    // The player number is reduced to 0 or 1 to index the race records.
    const int32_t local = GameVars.LocalPlayer & 1;
    for (const Case& c : cases) {
        SetUp();
        GameVars.Session = c.session;
        GameVars.TimeLimit = 600000;
        StartMoment = c.start;
        SteadyClock = c.start + static_cast<uint32_t>(c.since);
        // The clock has been moved back to a few seconds, so the line time from SetUp, 480000,
        // would lie in the future. It is set again to 20 s before the new clock.
        Viewed().LineTime = SteadyClock - 20000;
        Viewed().InPitLane = c.inPits ? 1 : 0;
        Viewed().Fuel = c.fuel;
        // Stage 6 marks this player's session as over, which in the race brings the lap times.
        PlayerRaceRecords[local].Stage = c.done ? 6 : 0;
        // The rotation, left alone, keeps the lap times on show.
        HudPanel = HudPanelLapTimes;
        HudPanelTimer = 100;
        GameVars.FlashCounter = 20;
        DrawRaceMessages();
        bool board = false, timeLeft = false;
        for (StringNode* n : Strings()) {
            // The panels are told apart by what only one of them draws: layer 8 for the board and
            // amber on row 185 for the time message. The lap times have amber too, but on row 198.
            board |= n->Layer == 8;
            timeLeft |= n->Y == 185 && n->R == 224 && n->G == 160 && n->B == 0;
        }
        // All five panels are checked in each case, so a second panel drawn over the right one
        // fails as well.
        EXPECT_EQ(timeLeft, c.panel == TIME_LEFT) << c.what;
        EXPECT_EQ(Find(MainFont, "IN PITS") != nullptr, c.panel == IN_PITS) << c.what;
        EXPECT_EQ(Find(MainFont, "LOW FUEL") != nullptr, c.panel == FUEL) << c.what;
        EXPECT_EQ(board, c.panel == BOARD) << c.what;
        EXPECT_EQ(Find(MainFont, "THIS LAP") != nullptr, c.panel == LAP_TIMES) << c.what;
    }
    // The record is outside the fixture's SetUp, and a finished session would change which panel
    // later tests get.
    PlayerRaceRecords[local].Stage = 0;
    HudPanelTimer = 0;
}

// A classification row naming a car past the session's field (a slot no car drives in) is
// skipped like a missing one.
TEST_F(RacePanelsTest, TheClassificationPanelSkipsCarsOutsideTheField) {
    const uint16_t cars = GameVars.NumCars;
    // With ten cars the field is 0 to 9, so car 10 is the first one outside and car 9 the last one
    // inside.
    GameVars.NumCars = 10;
    const int32_t v = GameVars.ViewedCar;
    const uint8_t inField = static_cast<uint8_t>(v == 1 ? 2 : 1);
    Classification[0] = {inField, 4, 400000};
    Classification[1] = {10, 4, 401000};
    Classification[2] = {9, 4, 402000};
    HudPanelClassification();
    int32_t rows = 0;
    // The gaps of the left column end at x 8 + 148 = 156, so counting the texts that end there
    // counts the rows drawn. The surnames start at 18 and are not meant to be counted.
    for (StringNode* n : Strings()) rows += n->X + hud_test::Width(n) == 8 + 148 ? 1 : 0;
    EXPECT_EQ(rows, 2) << "the leader and the car of row 2";
    EXPECT_EQ(Find(MainFont, "+1.000"), nullptr);
    EXPECT_NE(Find(MainFont, "+2.000"), nullptr);
    // The fixture does not set NumCars, so the smaller field would otherwise stay for other tests.
    GameVars.NumCars = cars;
    for (int32_t k = 1; k < 6; ++k)
        Classification[k] = {NO_CLASSIFIED_CAR, 255, NO_CLASSIFIED_TIME};
}

}  // namespace
