// A ladder duel lost, the whole program on the headless host with the fast clock and the default
// data: the quick race of the home screen, made the first rung of a Grand Prix ladder with the
// commentary on. The player retires a few frames into the race (the pause menu's retire item)
// and presses ENTER on every page once it has faded in; the end-of-race menu is answered with
// CONTINUE. With a chance left the rung is raced again, without the circuit's welcome that opened
// the first race; with the last chance gone the standings follow and the program goes back to
// the menus (the rung reached is below the ladder table's last row: no hiscore entry).
// KESTREL_LADDER_PNG_DIR=DIR keeps a frame of each page as DIR/ladder_<run>_<n>_<page>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/hiscore/hiscore_program.h"
#include "game/display/race_display.h"
#include "game/menus/pause_menu.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/rosters.h"
#include "sound/commentary.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"
#include "tests/support/hud_frame.h"
#include "tests/support/race_pages.h"
#include "tests/support/series_pages.h"

namespace {

// Race frames before the player retires.
constexpr int RETIRE_AFTER_FRAMES = 5;
// A ladder that goes on past this many sessions will not end: the window is closed.
constexpr int MOST_SESSIONS = 4;

struct LadderRun : testing_support::QuickRaceWalk {
    uint8_t duel = 0;
    uint8_t chances = 0;  // the record's chances when the rung is raced
    std::string name;
    std::string pngDir;

    int sessions = 0;
    bool sessionSeen = false;  // the session's first frame has been looked at
    int racedInSession = 0;
    bool retired = false;
    int hiscoreFrames = 0;
    // Per session: whether the circuit's welcome was asked for before the session's first
    // frame.
    std::vector<bool> welcomed;
    uint32_t welcome[2] = {};  // the circuit's two phrases of the welcome
    // The pages in the order they came, and what the credits page said each time.
    std::vector<std::string> pages;
    std::vector<std::string> creditsSaid;
    // Per classification page: whether it gave a fastest lap.
    std::vector<bool> fastestLapShown;
    // Per drivers' standings page: the rival's place on it and the cars of the race.
    std::vector<int> rivalPlace;
    int carsInRace = 0;
    void (*page)() = nullptr;
    bool pageKept = false;
    int enterFrames = 0;
};
LadderRun* Current = nullptr;
uint32_t (*RealRunRace)(GameRecord*) = nullptr;

using testing_support::ForgetPhraseRequests;
using testing_support::LaidOutWidth;
using testing_support::LinesOfColour;
using testing_support::PageOnShow;
using testing_support::SessionPageName;
using testing_support::TextLine;
using testing_support::WelcomeAskedFor;

// What the credits page shows, read off its frame: each white line centred on the screen as
// "<layout y> <text>", the text known by its width in the timing font (a line as narrow as a
// digit is "number"), "?" for a line of no such width.
std::string CreditsSaid(const host::DisplayFrame& frame) {
    std::string said;
    for (const TextLine& l : LinesOfColour(frame, 0xF0F0F0)) {
        const uint32_t width = l.right - l.left + 1;
        const uint32_t centre = (l.left + l.right + 1) / 2;
        std::string text = "?";
        if (centre + 4 < 320 || centre > 320 + 4) {
            text = "off centre";
        } else if (width <= LaidOutWidth(TimingFont, "0")) {
            text = "number";
        } else {
            for (const char* t : {"CREDIT REMAINING", "CREDITS REMAINING", "GAME OVER"}) {
                const uint32_t laidOut = LaidOutWidth(TimingFont, t);
                if (width <= laidOut && width + 8 >= laidOut) text = t;
            }
        }
        if (!said.empty()) said += ", ";
        said += std::to_string(l.top / 2) + " " + text;
    }
    return said;
}

// The place on the standings row of a driver's name, or 0.
int StandingsPlace(int32_t driver) {
    char name[32];
    std::snprintf(name, sizeof name, "%s", GetDriverShortName(driver));
    for (const StringNode* row : hud_test::Strings()) {
        if (!hud_test::Holds(row, ResultFont, name)) continue;
        for (const StringNode* place : hud_test::Strings()) {
            if (place->Y != row->Y || place->X >= row->X) continue;
            for (int n = 1; n <= DRIVER_COUNT; ++n)
                if (hud_test::Holds(place, ResultFont, std::to_string(n).c_str())) return n;
        }
    }
    return 0;
}

// The quick race as the first rung of a Grand Prix ladder, raced with `chances` left, the
// commentary on.
uint32_t LadderRung(GameRecord* record) {
    LadderRun& run = *Current;
    record->ArcadeMode = 0;
    record->GameType = RACE_LADDER;
    record->Rounds = 12;
    record->Round = 1;
    record->LadderChances = run.chances;
    record->Session = SESSION_RACE;
    record->Laps = 5;
    record->Duel = run.duel;
    record->CdMode = 2;
    record->CommentaryVolume = 100;
    ForgetPhraseRequests();
    return RealRunRace(record);
}

void SessionEnded() {
    ForgetPhraseRequests();
    Current->sessionSeen = false;
    Current->racedInSession = 0;
    Current->retired = false;
}

void PageFrameSeen(const host::DisplayFrame& frame) {
    LadderRun& r = *Current;
    if (GameVars.PageDraw != r.page) {
        r.page = GameVars.PageDraw;
        r.pageKept = false;
        r.pages.push_back(SessionPageName(r.page));
    }
    if (r.enterFrames > 0 && --r.enterFrames == 0) host::headless::SimulateKey("Return", false);
    if (r.pageKept || FadeLevel != 255 || FadeSpeed != 0) return;
    if (r.page == GridFrame && (GridState.Stage < 3 || GridState.ScrollTimer != 0)) return;
    r.pageKept = true;
    if (r.page == ShowCreditsTitle) r.creditsSaid.push_back(CreditsSaid(frame));
    if (r.page == ShowRaceClassification)
        r.fastestLapShown.push_back(hud_test::Find(ResultFont, "F.LAP") != nullptr);
    if (r.page == ShowDriverStandings) {
        r.rivalPlace.push_back(StandingsPlace(GameVars.PlayerDriver[1]));
        r.carsInRace = GameVars.NumCars;
    }
    if (!r.pngDir.empty()) {
        host::WriteFramePng(frame, r.pngDir + "/ladder_" + r.name + "_" +
                                       std::to_string(r.pages.size()) + "_" + r.pages.back() +
                                       ".png");
    }
    if (r.page == DrawLoadingPage) return;  // it ends by itself
    host::headless::SimulateKey("Return", true);
    r.enterFrames = 4;
}

void RaceFrame() {
    LadderRun& r = *Current;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    if (!r.sessionSeen && GameVars.PageDraw == GridFrame) {
        // The session's first frame, its grid: its start has asked the commentary for what it
        // says first.
        r.sessionSeen = true;
        if (++r.sessions > MOST_SESSIONS) host::headless::SimulateClose();
        r.welcome[0] = PhraseOf(PG_CIRCUIT_INTRO_B, static_cast<uint32_t>(GameVars.Circuit));
        r.welcome[1] = PhraseOf(PG_CIRCUIT_INTRO_A, static_cast<uint32_t>(GameVars.Circuit));
        r.welcomed.push_back(WelcomeAskedFor(r.welcome));
    }
    if (PageOnShow()) {
        PageFrameSeen(*frame);
        return;
    }
    r.page = nullptr;
    if (r.enterFrames > 0) {
        r.enterFrames = 0;
        host::headless::SimulateKey("Return", false);
    }
    if (r.retired || GameVars.Session != SESSION_RACE || GameVars.RaceExit != RACE_EXIT_NONE)
        return;
    if (++r.racedInSession < RETIRE_AFTER_FRAMES) return;
    // The retire item of the pause menu.
    EndSessionYes();
    r.retired = true;
}

void MenuFrame() {
    LadderRun& r = *Current;
    r.WalkToQuickRace(r.sessions > 0);
}

void HiscoreFrame() {
    ++Current->hiscoreFrames;
    host::headless::SimulateClose();
}

class LadderLostRunTest : public ::testing::Test {
protected:
    void Play(LadderRun& run) {
        // CONTINUE in the end-of-race menu, as an idle player gets it in a series.
        testing_support::AnswerEndRaceMenuByDefault();
        testing_support::GameStart start;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = LadderRung;
        const char* dir = std::getenv("KESTREL_LADDER_PNG_DIR");
        run.pngDir = dir != nullptr ? dir : "";
        Current = &run;
        FrontEndFrameObserver = MenuFrame;
        HiscoreFrameObserver = HiscoreFrame;
        SessionEndObserver = SessionEnded;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
        EXPECT_EQ(testing_support::RunGame(), 0);
        for (const uint32_t value : run.welcome) EXPECT_NE(value, 0u) << "no welcome phrase";
    }
    void TearDown() override {
        // A run closed in a race (a ladder that would not end) left the race's sound on.
        StopSound();
        testing_support::StopGame();
        Current = nullptr;
    }
};

// A full grid, two chances: the first loss costs one and the rung is raced again; the second
// ends the ladder with both standings.
TEST_F(LadderLostRunTest, ALostDuelIsRacedAgainUnwelcomedAndTheLastChanceShowsBothStandings) {
    LadderRun run;
    run.name = "grid";
    run.duel = 0;
    run.chances = 2;
    Play(run);

    EXPECT_EQ(run.welcomed, (std::vector<bool>{true, false}))
        << "the welcome opens the rung and is not said again when it is raced again";
    EXPECT_EQ(run.pages, (std::vector<std::string>{"grid", "versus", "classification", "credits",
                                                   "grid", "versus", "classification", "credits",
                                                   "drivers", "constructors", "loading"}));
    EXPECT_EQ(run.creditsSaid,
              (std::vector<std::string>{"90 number, 110 CREDIT REMAINING", "100 GAME OVER"}));
    // Retired a few frames in, before any car completed a lap: the race has no fastest lap.
    EXPECT_EQ(run.fastestLapShown, (std::vector<bool>{false, false}));
    // The rival without points is placed among the race's cars, not among the whole roster.
    ASSERT_EQ(run.rivalPlace.size(), 1u);
    EXPECT_GE(run.rivalPlace[0], 1);
    EXPECT_LE(run.rivalPlace[0], run.carsInRace);
    EXPECT_LT(run.carsInRace, DRIVER_COUNT);
    EXPECT_EQ(run.hiscoreFrames, 0);
    EXPECT_TRUE(run.backInMenus);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(static_cast<int8_t>(Record->Round), ROUND_NONE) << "the ladder is over";
    EXPECT_EQ(Record->LadderChances, 0);
}

// A duel of two cars on its last chance: the loss ends the ladder with the drivers' standings
// alone.
TEST_F(LadderLostRunTest, TheLastChanceOfADuelOfTwoCarsShowsTheDriversStandingsAlone) {
    LadderRun run;
    run.name = "duel";
    run.duel = 1;
    run.chances = 1;
    Play(run);

    EXPECT_EQ(run.welcomed, (std::vector<bool>{true}));
    EXPECT_EQ(run.pages, (std::vector<std::string>{"grid", "versus", "classification", "credits",
                                                   "drivers", "loading"}));
    EXPECT_EQ(run.creditsSaid, (std::vector<std::string>{"100 GAME OVER"}));
    EXPECT_EQ(run.hiscoreFrames, 0);
    EXPECT_TRUE(run.backInMenus);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(static_cast<int8_t>(Record->Round), ROUND_NONE);
}

}  // namespace
