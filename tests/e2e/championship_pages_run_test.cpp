// A championship round chosen in the menus, the whole program on the headless host with the fast
// clock and the default data: the quick race of the home screen, made a one-round championship
// from qualifying with the shortest race the record allows. The player presses ENTER on every
// page once it has faded in: the qualifying title, the starting grid (once its first places have
// scrolled in), the race classification, the driver and constructors' standings and the
// championship's banner follow each other in that order, the loading page ends by itself, and
// the program goes back to the menus. Qualifying is ended early as the pause menu's end-session
// item ends it, and the player retires from the race after a few seconds (with
// KESTREL_PAGES_FULL_RACE=1 only once a car has won it, which takes minutes: the classification
// and the standings then have their rows). KESTREL_PAGES_PNG_DIR=DIR keeps a frame of each page
// as DIR/pages_<n>_<page>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "race/session_timing.h"
#include "tests/support/game_run.h"
#include "tests/support/race_pages.h"
#include "tests/support/series_pages.h"

namespace {

// Race frames of qualifying before it is ended.
constexpr int QUALIFYING_FRAMES = 60;
// The player retires this long after the start, or (a full race) this long after the race was
// won, or after the limit at the latest.
constexpr uint32_t SHORT_RACE_MS = 5000;
constexpr uint32_t AFTER_WIN_MS = 3000;
constexpr uint32_t RACE_LIMIT_MS = 600000;
// The grid is kept once its second pair has come to rest.
constexpr int32_t GRID_SHOWN_STAGE = 3;

struct PagesSeen : testing_support::QuickRaceWalk {
    int raceFrames = 0;
    int qualifyingFrames = 0;
    void (*page)() = nullptr;  // the page on show at the last frame
    bool pageKept = false;     // its frame kept and ENTER pressed
    int enterFrames = 0;       // frames ENTER is still held
    std::vector<std::string> pages;
    bool sessionEnded = false;
    bool retired = false;
    uint32_t wonAt = 0;
    int classified = 0;  // cars with a finishing place when the player retired
    bool fullRace = false;
    std::string pngDir;
};
PagesSeen* Seen = nullptr;
uint32_t (*RealRunRace)(GameRecord*) = nullptr;

// The quick race as a championship's only round, from qualifying, at the fewest laps.
uint32_t ChampionshipRound(GameRecord* record) {
    record->GameType = RACE_CHAMPIONSHIP;
    record->Rounds = 1;
    record->Round = static_cast<uint8_t>(ROUND_NONE);
    record->Order = 0;
    record->Session = SESSION_QUALIFY;
    record->Laps = 5;
    record->Duel = 0;
    return RealRunRace(record);
}

void PageFrameSeen(const host::DisplayFrame& frame) {
    PagesSeen& s = *Seen;
    if (GameVars.PageDraw != s.page) {
        s.page = GameVars.PageDraw;
        s.pageKept = false;
        s.pages.push_back(testing_support::SessionPageName(s.page));
    }
    if (s.enterFrames > 0 && --s.enterFrames == 0) host::headless::SimulateKey("Return", false);
    // Fully shown (and the grid with its places in): kept, then ENTER.
    if (s.pageKept || FadeLevel != 255 || FadeSpeed != 0) return;
    if (s.page == GridFrame && (GridState.Stage < GRID_SHOWN_STAGE || GridState.ScrollTimer != 0))
        return;
    s.pageKept = true;
    if (!s.pngDir.empty()) {
        host::WriteFramePng(frame, s.pngDir + "/pages_" + std::to_string(s.pages.size()) + "_" +
                                       s.pages.back() + ".png");
    }
    if (s.page == DrawLoadingPage) return;  // it ends by itself
    host::headless::SimulateKey("Return", true);
    s.enterFrames = 4;
}

void RaceFrameSeen() {
    PagesSeen& s = *Seen;
    s.page = nullptr;
    if (s.enterFrames > 0) {
        s.enterFrames = 0;
        host::headless::SimulateKey("Return", false);
    }
    if (GameVars.Session == SESSION_QUALIFY) {
        if (++s.qualifyingFrames == QUALIFYING_FRAMES) {
            // The end-session item of the pause menu.
            GameVars.RaceExit = RACE_EXIT_SESSION_OVER;
            FadeOut(16);
            s.sessionEnded = true;
        }
        return;
    }
    if (GameVars.Session != SESSION_RACE || s.retired || StartMoment == 0) return;
    if (GameVars.RaceWon && s.wonAt == 0) s.wonAt = RaceClock;
    const bool done = s.fullRace ? (s.wonAt != 0 && RaceClock > s.wonAt + AFTER_WIN_MS) ||
                                       RaceClock > StartMoment + RACE_LIMIT_MS
                                 : RaceClock > StartMoment + SHORT_RACE_MS;
    if (!done) return;
    for (int i = 0; i < GameVars.NumCars; ++i) {
        const uint8_t p = Cars[i].FinishPosition;
        s.classified += p != 0 && p != FINISH_RETIRED ? 1 : 0;
    }
    // The retire item of the pause menu.
    GameVars.RaceExit = RACE_EXIT_RACE_OVER;
    FadeOut(16);
    s.retired = true;
}

void RaceFrame() {
    PagesSeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++s.raceFrames;
    if (testing_support::PageOnShow()) {
        PageFrameSeen(*frame);
    } else {
        RaceFrameSeen();
    }
}

void MenuFrame() {
    PagesSeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

class ChampionshipPagesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The end-of-race menu is not what this run is about: CONTINUE, as an idle player gets.
        testing_support::AnswerEndRaceMenuByDefault();
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = ChampionshipRound;
        const char* dir = std::getenv("KESTREL_PAGES_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        const char* full = std::getenv("KESTREL_PAGES_FULL_RACE");
        seen.fullRace = full != nullptr && full[0] == '1';
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    std::vector<std::string> debug;
    PagesSeen seen;
};

TEST_F(ChampionshipPagesRunTest, ARoundShowsItsPagesInOrderAndGoesBackToTheMenus) {
    EXPECT_EQ(testing_support::RunGame(), 0);

    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_TRUE(seen.sessionEnded);
    EXPECT_TRUE(seen.retired);
    if (seen.fullRace) {
        EXPECT_GT(seen.classified, 0);
    }
    EXPECT_EQ(seen.pages,
              (std::vector<std::string>{"qualifying", "grid", "classification", "drivers",
                                        "constructors", "completed", "loading"}));
    EXPECT_TRUE(seen.backInMenus);
    // The championship is over: nothing left to resume.
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(static_cast<int8_t>(Record->Round), ROUND_NONE);
}

}  // namespace
