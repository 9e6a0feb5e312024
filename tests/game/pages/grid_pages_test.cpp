// The starting grid sequence and the session-end message: the scroll of the grid by its stages,
// its input (ENTER ends it, any other button runs it four times as fast), which places are drawn,
// and the end-of-race message by how the player's race ended. The grid's whole sequence also
// runs in its own loop with the input tick.
#include "game/pages/grid_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "game/display/race_texts.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/pages_frame.h"

namespace {

using hud_test::HasSprite;
using hud_test::Sprites;

int32_t PlatesDrawn() {
    int32_t n = 0;
    for (const hud_test::DrawnSprite& s : Sprites()) n += s.frame == RaceSpriteFrames.FirstPlace;
    return n;
}

// Where a text of the pages centred on x 160 starts.
int32_t CentredOn160(int32_t font, const char* text) {
    StringNode* ref =
        AddPageText(font, text, 160, 0, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_CENTRE);
    const int32_t x = ref->X;
    RemoveString(ref);
    return x;
}

class GridTest : public pages_test::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        InitDriverRoster();
        InitTeamRoster();
        GridState = GridSequenceState{-320, 1, 300, 0, 1};
        FadeSpeed = 0;
        FadeLevel = 255;
    }
};

// No qualifying entries: only the title block comes and goes, then the sequence starts over.
TEST_F(GridTest, WithoutQualifyingEntriesOnlyTheTitleShowsThenItStartsOver) {
    GameVars.QualifyCount = 0;
    bool titleShown = false, titleGone = false, restarted = false;
    int32_t lowest = 0;
    for (int32_t step = 0; step < 2000 && !restarted; ++step) {
        const int32_t before = GridState.Scroll;
        AdvanceGrid();
        restarted = GridState.Scroll > before + 1;
        if (lowest > GridState.Scroll) lowest = GridState.Scroll;
        Clear();
        GridFrame();
        EXPECT_EQ(PlatesDrawn(), 0);
        const bool title = HasSprite(RaceSpriteFrames.TagA, GridState.Scroll + 320 + 80, 172);
        titleShown |= title;
        titleGone |= titleShown && !title;
    }
    EXPECT_TRUE(titleShown);
    EXPECT_TRUE(titleGone);
    EXPECT_TRUE(restarted);
    EXPECT_LT(lowest, -700);
    EXPECT_EQ(GridState.Scroll, -1) << "from 0, scrolling the title in again";
}

// A full grid: every place comes to rest in its pair on the screen before the sequence starts
// over, even places above, odd ones below and further right.
TEST_F(GridTest, EveryPlaceComesToRestOnTheScreen) {
    GameVars.QualifyCount = 26;
    for (int32_t i = 0; i < 26; ++i)
        QualifyingOrder[i] = {90000u + 100u * i, static_cast<uint16_t>(i)};
    bool seen[26] = {};
    for (int32_t step = 0; step < 20000; ++step) {
        const int32_t before = GridState.Scroll;
        AdvanceGrid();
        if (GridState.Scroll > before + 1) break;
        if (GridState.ScrollTimer != 0) continue;
        for (int32_t i = 0; i < 26; ++i) {
            const int32_t x = (i / 2) * 200 + GridState.Scroll + 656 + (i % 2 != 0 ? 60 : 0);
            if (x == 16 + (i % 2 != 0 ? 60 : 0)) seen[i] = true;
        }
    }
    for (int32_t i = 0; i < 26; ++i) EXPECT_TRUE(seen[i]) << "place " << i + 1;
}

// Two pairs on the grid: the title rests at the centre through its hold of 300 steps (counted
// down while at or above 0, then a step to the next stage), stage 2 scrolls 320, the later
// stages 200 with holds of 60, and once the scroll has passed -1100 the sequence starts over
// from 0, scrolls the title in over 320 steps and holds it 120.
TEST_F(GridTest, TheGridScrollsAndRestsByItsStagesAndStartsOverWithAShorterHold) {
    GameVars.QualifyCount = 4;
    struct Run {
        bool moving;
        int32_t steps, scroll;  // the steps of the run and the scroll at its end
    };
    const Run expected[] = {{false, 302, -320}, {true, 320, -640}, {false, 62, -640},
                            {true, 200, -840},  {false, 62, -840}, {true, 200, -1040},
                            {false, 62, -1040}, {true, 61, -1101}, {true, 320, -320},
                            {false, 122, -320}, {true, 320, -640}};
    std::vector<Run> runs;
    for (int32_t step = 0; step < 4000 && runs.size() <= std::size(expected); ++step) {
        const int32_t before = GridState.Scroll;
        AdvanceGrid();
        const bool moving = GridState.Scroll != before, restarted = GridState.Scroll > before;
        if (runs.empty() || runs.back().moving != moving || restarted)
            runs.push_back({moving, 0, 0});
        ++runs.back().steps;
        runs.back().scroll = GridState.Scroll;
    }
    ASSERT_GT(runs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(runs[i].moving, expected[i].moving) << "run " << i;
        EXPECT_EQ(runs[i].steps, expected[i].steps) << "run " << i;
        EXPECT_EQ(runs[i].scroll, expected[i].scroll) << "run " << i;
    }
}

// A frame of the grid scrolled to -640: the first four places in their pairs, even places at
// y 60 and odd ones at 138 and 60 further right, each plate with its driver, team and time
// beside it, 34 to the right, a line of 11 apart.
TEST_F(GridTest, TheGridFrameSetsThePlacesOutInPairs) {
    GameVars.QualifyCount = 4;
    for (int32_t i = 0; i < 4; ++i)
        QualifyingOrder[i] = {90000u + 1000u * i, static_cast<uint16_t>(2 * i)};
    GridState.Scroll = -640;
    GridFrame();
    struct Place {
        int32_t x, y;
        const char* time;
    };
    const Place places[] = {
        {16, 60, "1:30.000"}, {76, 138, "1:31.000"}, {216, 60, "1:32.000"}, {276, 138, "1:33.000"}};
    for (int32_t i = 0; i < 4; ++i) {
        const Place& p = places[i];
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.FirstPlace, p.x, p.y)) << "place " << i + 1;
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.Number0 + i + 1, p.x + 9, p.y + 3))
            << "the plate reads place " << i + 1;
        const int32_t driver = 2 * i, team = DriverRoster[driver].Team;
        char line[64];
        std::snprintf(line, sizeof line, "%s  %s", GetDriverSurname(driver),
                      FormatSmallNumber(DriverRoster[driver].CarNumber));
        const StringNode* name = hud_test::Find(MainFont, line);
        std::snprintf(line, sizeof line, "%s %s", TeamRoster[team].Name, TeamRoster[team].Engine);
        const StringNode* teamLine = hud_test::Find(MainFont, line);
        const StringNode* time = hud_test::Find(MainFont, p.time);
        ASSERT_NE(name, nullptr) << "place " << i + 1;
        ASSERT_NE(teamLine, nullptr) << "place " << i + 1;
        ASSERT_NE(time, nullptr) << "place " << i + 1;
        EXPECT_EQ(name->X, p.x + 34);
        EXPECT_EQ(name->Y, p.y);
        EXPECT_EQ(teamLine->X, p.x + 34);
        EXPECT_EQ(teamLine->Y, p.y + 11);
        EXPECT_EQ(time->X, p.x + 34);
        EXPECT_EQ(time->Y, p.y + 22);
    }
}

// ENTER (fresh) with no fade running ends the grid; any other button held runs four steps a frame.
TEST_F(GridTest, EnterEndsTheGridAndOtherButtonsSpeedItUp) {
    struct Case {
        uint16_t buttons;
        int32_t steps;
        bool ends;
    };
    const Case cases[] = {{0, 1, false},
                          {PAD_UP, 4, false},
                          {PAD_FACE_RIGHT, 4, false},
                          {PAD_FACE_DOWN, 1, true},
                          {0, 1, false}};
    for (const Case& c : cases) {
        FadeSpeed = 0;
        FadeLevel = 255;
        CurrentPads[0] = testing_support::Pressed(c.buttons);
        CurrentPads[1] = IdlePadPacket();
        GridInput();
        EXPECT_EQ(GridState.StepsPerFrame, c.steps) << c.buttons;
        EXPECT_EQ(FadeSpeed, c.ends ? -16 : 0) << c.buttons;
    }
    CurrentPads[0] = IdlePadPacket();
}

// A place is drawn only from x -160 to 352.
TEST_F(GridTest, PlacesOutsideTheirRangeAreNotDrawn) {
    QualifyingOrder[0] = {90000, 4};
    const std::pair<int32_t, bool> cases[] = {
        {-161, false}, {-160, true}, {352, true}, {353, false}};
    for (const auto& [x, drawn] : cases) {
        Clear();
        DrawGridSlot(x, 60, 0);
        EXPECT_EQ(HasSprite(RaceSpriteFrames.FirstPlace, x, 60), drawn) << x;
        EXPECT_EQ(hud_test::Strings().empty(), !drawn) << x;
    }
}

// A grid place at rest shows the driver, his team and engine and his time inside the screen, for
// every driver of the season, left and right of its pair.
TEST_F(GridTest, EveryGridPlaceFitsTheScreen) {
    for (uint16_t d = 0; d < DRIVER_COUNT; ++d) {
        for (int32_t i = 0; i < 2; ++i) {
            Clear();
            QualifyingOrder[i] = {599999, d};
            DrawGridSlot(16 + 60 * i, i == 0 ? 60 : 138, i);
            ASSERT_EQ(pages_test::TextOutsideTheScreen(), "") << "driver " << d;
            char surname[48];
            std::snprintf(surname, sizeof surname, "%s  %s", GetDriverSurname(d),
                          FormatSmallNumber(DriverRoster[d].CarNumber));
            EXPECT_NE(hud_test::Find(MainFont, surname), nullptr) << surname;
        }
    }
}

// The end-of-race message by how this machine's player's race ended.
TEST_F(GridTest, TheSessionEndMessageSaysHowThePlayersRaceEnded) {
    struct Case {
        uint8_t finish;
        int32_t fuel;
        uint8_t stage;  // the player's: 5 once his Arcade time has run out
        const char* title;
        int32_t titleY;
        const char* line;
        int32_t lineY;
    };
    const Case cases[] = {
        {3, 50 << 16, 6, "CONGRATULATIONS", 65, "YOU PLACED", 95},
        {FINISH_RETIRED, 50 << 16, 1, "SORRY", 85, "YOU RETIRED", 115},
        {FINISH_RETIRED, 0, 1, "SORRY", 85, "YOU RAN OUT OF FUEL", 115},
        // Out of the race when the Arcade time ran out: the page has only its two texts.
        {FINISH_RETIRED, 50 << 16, 5, "SORRY", 85, "YOU RETIRED", 115},
        {FINISH_RETIRED, 0, 5, "SORRY", 85, "YOU RAN OUT OF FUEL", 115},
    };
    std::memset(Cars, 0, sizeof Cars);
    GameVars.NumCars = 4;
    GameVars.Duel = 0;
    GameVars.PlayerDriver[0] = 6;
    GameVars.ViewedCar = 2;
    for (const Case& c : cases) {
        Clear();
        Cars[2].Driver = 6;
        Cars[2].PlayerSlot = 0;
        Cars[2].FinishPosition = c.finish;
        Cars[2].Fuel = c.fuel;
        PlayerRaceRecords[0].Stage = c.stage;
        Cars[2].QualifyingTime = 83456;
        ShowSessionEndMessage();
        StringNode* title = hud_test::Find(TimingFont, c.title);
        ASSERT_NE(title, nullptr) << c.title;
        EXPECT_EQ(title->Y, c.titleY);
        EXPECT_EQ(title->X, CentredOn160(TimingFont, c.title)) << c.title;
        StringNode* line = hud_test::Find(MainFont, c.line);
        ASSERT_NE(line, nullptr) << c.line;
        EXPECT_EQ(line->Y, c.lineY);
        EXPECT_EQ(line->X, CentredOn160(MainFont, c.line)) << c.line;
        const bool placed = c.finish != FINISH_RETIRED;
        EXPECT_EQ(HasSprite(RaceSpriteFrames.FirstPlace, 144, 115), placed);
        const StringNode* best = hud_test::Find(MainFont, "BEST LAP 1:23.456");
        EXPECT_EQ(best != nullptr, placed);
        if (best != nullptr) {
            EXPECT_EQ(best->Y, 152);
            EXPECT_EQ(best->X, CentredOn160(MainFont, "BEST LAP 1:23.456"));
        }
    }
}

// On the machine of player 2, whose view went to player 1's car after retiring, the message is
// still about player 2's own car: retired with fuel left, or placed with its own best lap.
TEST_F(GridTest, TheSessionEndMessageIsAboutThisMachinesOwnCarWhicheverCarIsViewed) {
    std::memset(Cars, 0, sizeof Cars);
    PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
    GameVars.NumCars = 4;
    GameVars.Duel = 0;
    GameVars.PlayerDriver[0] = 6;
    GameVars.PlayerDriver[1] = 9;
    GameVars.LocalPlayer = 1;
    GameVars.ViewedCar = 1;  // player 1's car: out of fuel, best lap 1:23.456
    Cars[1].Driver = 6;
    Cars[1].FinishPosition = FINISH_RETIRED;
    Cars[1].QualifyingTime = 83456;
    Cars[3].Driver = 9;  // player 2's own car
    Cars[3].Fuel = 50 << 16;
    Cars[3].QualifyingTime = 91234;
    for (const uint8_t finish : {FINISH_RETIRED, uint8_t{2}}) {
        SCOPED_TRACE(int{finish});
        Clear();
        Cars[3].FinishPosition = finish;
        ShowSessionEndMessage();
        const bool placed = finish != FINISH_RETIRED;
        EXPECT_EQ(hud_test::Find(MainFont, "YOU RETIRED") != nullptr, !placed);
        EXPECT_EQ(hud_test::Find(MainFont, "YOU RAN OUT OF FUEL"), nullptr);
        EXPECT_EQ(hud_test::Find(MainFont, "BEST LAP 1:31.234") != nullptr, placed);
        EXPECT_EQ(hud_test::Find(MainFont, "BEST LAP 1:23.456"), nullptr);
    }
    GameVars.LocalPlayer = 0;
    GameVars.PlayerDriver[1] = -1;
}

// An Arcade race whose time runs out: the race's message line says OUT OF TIME, and the page of
// its end has only its own two texts, YOU RETIRED with fuel left, YOU RAN OUT OF FUEL without.
TEST_F(GridTest, AnArcadeTimeOutEndsOnTheSessionEndPagesOwnTexts) {
    for (const int32_t fuel : {50 << 16, 0}) {
        SCOPED_TRACE(fuel);
        std::memset(Cars, 0, sizeof Cars);
        Car* saved[2] = {PlayerCars[0], PlayerCars[1]};
        GameVars.NumCars = 4;
        GameVars.Duel = 0;
        GameVars.ArcadeMode = 1;
        GameVars.Session = SESSION_RACE;
        GameVars.Players = 1;
        GameVars.LocalPlayer = 0;
        GameVars.PlayerDriver[0] = 6;
        GameVars.ViewedCar = 2;
        Cars[2].Driver = 6;
        Cars[2].Controller = 0;
        Cars[2].PlayerSlot = 0;
        Cars[2].Fuel = fuel;
        PlayerCars[0] = &Cars[2];
        PlayerCars[1] = nullptr;
        PlayerRaceRecords[0] = PlayerRaceRecord{};
        PlayerRaceRecords[0].Racing = PlayerRaceRecords[0].Stage = 1;
        CurrentCircuit.ReferenceLap = 80500;
        CurrentCircuit.ReferenceSplit1 = 20900;
        CurrentCircuit.ReferenceSplit2 = 60000;
        ResetRaceClock();
        SetupCheckpointTimes(3);
        StartTimeLimit();
        ArcadeStartLine(2);
        for (int32_t step = 0; step < 100000 && Cars[2].FinishPosition == 0; ++step)
            CheckTimeLimit();
        ASSERT_EQ(Cars[2].FinishPosition, FINISH_RETIRED);
        EXPECT_STREQ(HudMessage.Text, "OUT OF TIME");
        Clear();
        ShowSessionEndMessage();
        EXPECT_NE(hud_test::Find(TimingFont, "SORRY"), nullptr);
        EXPECT_NE(hud_test::Find(MainFont, fuel != 0 ? "YOU RETIRED" : "YOU RAN OUT OF FUEL"),
                  nullptr);
        EXPECT_EQ(hud_test::Find(MainFont, "OUT OF TIME"), nullptr);
        PlayerCars[0] = saved[0];
        PlayerCars[1] = saved[1];
        GameVars.ArcadeMode = 0;
        GameVars.RaceExit = RACE_EXIT_NONE;
        FadeSpeed = 0;
        FadeDelay = 0;
        FadeLevel = 255;
    }
}

class GridLoopTest : public pages_test::PageLoopTest {};

// The whole sequence in its loop: ENTER held from before does not end it, a fresh press does;
// it returns faded out with the race's frame step.
TEST_F(GridLoopTest, TheSequenceEndsOnAFreshEnter) {
    InitDriverRoster();
    GameVars.QualifyCount = 4;
    for (int32_t i = 0; i < 4; ++i)
        QualifyingOrder[i] = {90000u + 10u * i, static_cast<uint16_t>(i)};
    host::SetKeyDown(KEY_RETURN, true);
    WaitTicks(1);
    static uint64_t start = 0, frames = 0;
    start = host::PresentedFrameCount();
    frames = 0;
    host::SetExecuteObserver(
        [](const uint8_t*, uint32_t, void*) {
            const uint64_t now = host::PresentedFrameCount() - start;
            if (now == frames) return;
            frames = now;
            if (frames == 200) host::SetKeyDown(KEY_RETURN, false);
            if (frames == 220) host::SetKeyDown(KEY_RETURN, true);
        },
        nullptr);
    RunGridSequence();
    host::SetExecuteObserver(nullptr, nullptr);
    host::SetKeyDown(KEY_RETURN, false);
    EXPECT_GT(frames, 220u);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(FrameStep, 2);
    EXPECT_LT(GridState.Hold, 300) << "the sequence ran its steps";
}

// The sequence takes one step a displayed frame, four with a button other than ENTER held: over
// 50 frames of the title's hold, with the title at the centre, the hold counts down by 50, or by
// 200.
TEST_F(GridLoopTest, EachFrameTakesOneStepOrFourWithAButtonHeld) {
    InitDriverRoster();
    GameVars.QualifyCount = 4;
    for (int32_t i = 0; i < 4; ++i)
        QualifyingOrder[i] = {90000u + 10u * i, static_cast<uint16_t>(i)};
    for (const auto& [key, steps] : {std::pair<uint8_t, int32_t>{0, 1}, {KEY_UP, 4}}) {
        SCOPED_TRACE(steps);
        if (key != 0) host::SetKeyDown(key, true);
        WaitTicks(1);
        // The sequence as its first frame is drawn, before any step; the hold and the frame count
        // where the 20th frame and the 70th or the first after them is drawn.
        static GridSequenceState opening{};
        static bool opened = false;
        static uint64_t start = 0, frames = 0, from = 0, to = 0;
        static int32_t holdFrom = 0, holdTo = 0, scrollFrom = 0, scrollTo = 0;
        start = host::PresentedFrameCount();
        frames = from = to = 0;
        opened = false;
        host::SetExecuteObserver(
            [](const uint8_t*, uint32_t, void*) {
                if (!opened) opening = GridState;
                opened = true;
                const uint64_t now = host::PresentedFrameCount() - start;
                if (now == frames) return;
                frames = now;
                if (from == 0 && frames >= 20) {
                    from = frames;
                    holdFrom = GridState.Hold;
                    scrollFrom = GridState.Scroll;
                }
                if (to == 0 && frames >= 70) {
                    to = frames;
                    holdTo = GridState.Hold;
                    scrollTo = GridState.Scroll;
                }
                if (frames >= 75) host::SetKeyDown(KEY_RETURN, true);
            },
            nullptr);
        RunGridSequence();
        host::SetExecuteObserver(nullptr, nullptr);
        host::SetKeyDown(KEY_RETURN, false);
        if (key != 0) host::SetKeyDown(key, false);
        EXPECT_GT(frames, 75u);
        ASSERT_GT(to, from);
        // The frame is read where the card draws it, which may fall before or after its steps.
        EXPECT_NEAR(holdFrom - holdTo, static_cast<int32_t>(to - from) * steps, steps);
        EXPECT_EQ(opening.Scroll, -320);
        EXPECT_EQ(opening.Stage, 1);
        EXPECT_EQ(opening.Hold, 300);
        EXPECT_EQ(opening.ScrollTimer, 0);
        EXPECT_EQ(scrollFrom, -320) << "the title block rests on the centre through its hold";
        EXPECT_EQ(scrollTo, -320);
    }
}

// START on the grid pauses the race that follows it (the race's first step opens the pause
// menu), and ENTER still ends the grid: the grid takes FACE DOWN from either pad, paused or not.
TEST_F(GridLoopTest, StartOnTheGridPausesTheRaceToComeAndEnterStillEndsTheGrid) {
    InitDriverRoster();
    GameVars.QualifyCount = 4;
    for (int32_t i = 0; i < 4; ++i)
        QualifyingOrder[i] = {90000u + 10u * i, static_cast<uint16_t>(i)};
    static uint64_t start = 0, frames = 0;
    start = host::PresentedFrameCount();
    frames = 0;
    host::SetExecuteObserver(
        [](const uint8_t*, uint32_t, void*) {
            const uint64_t now = host::PresentedFrameCount() - start;
            if (now == frames) return;
            frames = now;
            if (frames == 40) host::SetKeyDown(KEY_ESCAPE, true);
            if (frames == 50) host::SetKeyDown(KEY_ESCAPE, false);
            if (frames == 80) host::SetKeyDown(KEY_RETURN, true);
            if (frames == 90) host::SetKeyDown(KEY_RETURN, false);
        },
        nullptr);
    RunGridSequence();
    host::SetExecuteObserver(nullptr, nullptr);
    EXPECT_GT(frames, 80u);
    EXPECT_EQ(FadeLevel, 0) << "the grid ended on ENTER";
    EXPECT_EQ(PauseState, 1) << "the race starts paused by player 1";
}

// The title block is drawn only from x -320 to 320: the grid's title for the kind of race at its
// offset, with the two tags under it.
TEST_F(GridTest, TheTitleBlockIsDrawnOnlyWithinItsRange) {
    struct Case {
        uint16_t raceType;
        const char* title;  // in the timing font at y 75, or "VERSUS" at y 80
        int32_t y;
    };
    const Case kinds[] = {{RACE_CHAMPIONSHIP, "STARTING GRID", 75},
                          {RACE_SINGLE, "STARTING GRID", 75},
                          {RACE_LADDER, "VERSUS", 80}};
    const std::pair<int32_t, bool> offsets[] = {
        {-321, false}, {-320, true}, {0, true}, {320, true}, {321, false}};
    for (const Case& k : kinds) {
        GameVars.RaceType = k.raceType;
        for (const auto& [x, drawn] : offsets) {
            Clear();
            ShowStartingGrid(x);
            const StringNode* title = hud_test::Find(TimingFont, k.title);
            EXPECT_EQ(title != nullptr, drawn) << k.title << " at " << x;
            if (title != nullptr) {
                EXPECT_EQ(title->Y, k.y);
            }
            EXPECT_EQ(HasSprite(RaceSpriteFrames.TagA, x + 80, 172), drawn) << x;
            EXPECT_EQ(HasSprite(RaceSpriteFrames.TagB, x + 160, 172), drawn) << x;
        }
    }
    GameVars.RaceType = RACE_CHAMPIONSHIP;
}

// A single race's session titles: the title in the timing font and the title colour at y 75, the
// event's name at y 120 and the circuit's at y 138 in white, all centred on 160 and the offset.
TEST_F(GridTest, TheSingleRaceTitlesNameTheEventAndTheCircuit) {
    GameVars.Circuit = 3;
    SelectCircuit();
    ASSERT_NE(CurrentCircuit.EventName, nullptr);
    ASSERT_NE(CurrentCircuit.CircuitName, nullptr);
    struct Case {
        void (*page)(int32_t);
        const char* title;
        int32_t offset;
    };
    const Case cases[] = {
        {[](int32_t) { ShowPracticeTitle(); }, "FREE PRACTICE", 0},
        {[](int32_t) { ShowQualifyingHeader(); }, "QUALIFYING SESSION", 0},
        {[](int32_t x) { ShowSingleRaceTitle("STARTING GRID", x); }, "STARTING GRID", -60},
    };
    for (const Case& c : cases) {
        Clear();
        c.page(c.offset);
        const struct {
            int32_t font;
            const char* text;
            int32_t y;
            uint8_t blue;
        } lines[] = {{TimingFont, c.title, 75, 0},
                     {MainFont, CurrentCircuit.EventName, 120, 240},
                     {MainFont, CurrentCircuit.CircuitName, 138, 240}};
        ASSERT_EQ(hud_test::Strings().size(), 3u) << c.title;
        for (const auto& line : lines) {
            const StringNode* s = hud_test::Find(line.font, line.text);
            ASSERT_NE(s, nullptr) << c.title << ": " << line.text;
            EXPECT_EQ(s->Y, line.y) << line.text;
            EXPECT_EQ(s->B, line.blue) << line.text;
            EXPECT_NEAR(s->X * 2 + hud_test::Width(s), 2 * (160 + c.offset), 1) << line.text;
        }
    }
}

}  // namespace
