// A series left for the menus after a round goes on where it stopped, the whole program on the
// headless host with the fast clock and the default data. The player starts the quick race of
// the home screen, which the test makes the first round of a Grand Prix championship or ladder;
// he retires from the race after a few seconds, passes the result pages with ENTER and takes
// RETURN TO FRONTEND in the end-of-race menu by keys. Back on the home screen RESUME is offered
// and races the series' next round; a ladder saved on the file page is resumed the same way
// after it was loaded back in a later run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/file_screen.h"
#include "game/menus/end_race_menu.h"
#include "game/menus/in_race_menu.h"
#include "game/race/game_vars.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/save_file.h"
#include "race/race_clock.h"
#include "race/session_timing.h"
#include "tests/support/game_run.h"
#include "tests/support/menu_walk.h"
#include "tests/support/race_pages.h"
#include "tests/support/support.h"

namespace {

// The player retires this long after the start.
constexpr uint32_t RETIRE_AFTER_MS = 5000;
constexpr int TAP_FRAMES = 4;

uint32_t (*RealRunRace)(GameRecord*) = nullptr;
uint8_t SeriesType = RACE_CHAMPIONSHIP;
std::vector<GameRecord> Races;  // the record each race started with
bool QuickRaceRuns = true;      // the run's first race is the quick race, made a series round

// The quick race made the first round of a Grand Prix series; the resumed round is only kept:
// what it starts from is what counts.
uint32_t SeriesRace(GameRecord* record) {
    Races.push_back(*record);
    if (!QuickRaceRuns || Races.size() > 1) return 0;
    record->ArcadeMode = 0;
    record->GameType = SeriesType;
    record->Rounds = 2;
    record->Round = static_cast<uint8_t>(ROUND_NONE);
    record->Order = 0;
    record->Session = SESSION_RACE;
    record->Laps = 5;
    record->Duel = 0;
    return RealRunRace(record);
}

// The race as the player drives it: retired after a few seconds, the pages passed, and in the
// end-of-race menu Down to its last item, RETURN TO FRONTEND, and ENTER.
struct RaceDriver {
    bool retired = false;
    bool chosen = false;
    std::string chosenLabel;
    int tap = 0;  // frames of the key being tapped, 0 none
    const char* key = nullptr;

    void Frame() {
        if (tap > 0) {
            if (--tap == TAP_FRAMES) host::headless::SimulateKey(key, false);
            return;
        }
        if (GameVars.PageDraw == EndRaceMenuFrame && InRaceMenu.Select != NoMenuHandler) {
            if (chosen || FadeLevel != 255 || FadeSpeed != 0) return;
            key = InRaceMenu.Cursor != InRaceMenu.Last ? "Down" : "Return";
            if (key[0] == 'R') chosen = true;
            host::headless::SimulateKey(key, true);
            tap = 2 * TAP_FRAMES;
            return;
        }
        if (testing_support::PassSessionPages()) return;
        if (GameVars.Session != SESSION_RACE || retired || StartMoment == 0) return;
        if (RaceClock < StartMoment + RETIRE_AFTER_MS) return;
        // The retire item of the pause menu.
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        retired = true;
    }
};
RaceDriver* Driver = nullptr;

// The player on the menus: each screen settles three frames after a move or a key.
struct RouteWalk : testing_support::RouteWalk {
    RouteWalk() { moveSettle = keySettle = 3; }
};
RouteWalk* Route = nullptr;

class SeriesResumeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = SeriesRace;
        Races.clear();
        QuickRaceRuns = true;
        driver = RaceDriver{};
        Driver = &driver;
        testing_support::ObserveRaceFrames([] { Driver->Frame(); },
                                           testing_support::RacePages::Own);
        FrontEndFrameObserver = [] { Route->walk.Frame(); };
        testing_support::HoldTitleKey();
    }
    void TearDown() override {
        testing_support::StopGame();
        Driver = nullptr;
        Route = nullptr;
    }
    void Run(RouteWalk& route) {
        Route = &route;
        route.Start();
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
        EXPECT_EQ(route.lost, "");
        EXPECT_EQ(route.at, route.steps.size());
    }
    RaceDriver driver;
};

// The home screen as the player finds it back from the round: RESUME offered, OPTIONS selected.
std::function<void()> ExpectResumeOffered(bool& offered) {
    return [&offered] {
        const MenuButton* resume = FindButton(FindSymbolNumber("home_resume"));
        offered = resume != nullptr && resume->Enabled != 0 &&
                  testing_support::SelectedName() == "HOME_OPTIONS";
    };
}

TEST_F(SeriesResumeRunTest, ResumeRacesTheChampionshipsNextRoundAfterReturningToTheMenus) {
    SeriesType = RACE_CHAMPIONSHIP;
    RouteWalk route;
    route.steps = {
        {"SCR_HOME", "HOME_QUICK", "Return", "Down"},
        {"SCR_HOME", "HOME_RESUME", "Return", "Up"},
    };
    bool offered = false;
    route.checkAt = 1;
    route.check = ExpectResumeOffered(offered);
    Run(route);

    EXPECT_TRUE(driver.retired);
    EXPECT_TRUE(driver.chosen);
    EXPECT_TRUE(offered);
    ASSERT_EQ(Races.size(), 2u);
    const GameRecord& resumed = Races[1];
    EXPECT_EQ(resumed.GameType, RACE_CHAMPIONSHIP);
    EXPECT_EQ(static_cast<int8_t>(resumed.Round), 2);
    EXPECT_EQ(resumed.Rounds, 2);
    EXPECT_EQ(resumed.DemoMode, 0);
    int points = 0;
    for (uint8_t p : resumed.DriverPoints) points += p;
    EXPECT_GT(points, 0) << "the first round's points go on";
}

TEST_F(SeriesResumeRunTest, ALadderSavedAfterReturningToTheMenusIsResumedWhenLoadedBack) {
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
    SeriesType = RACE_LADDER;
    {
        // The round, then the game saved under the name "L" into the first slot.
        RouteWalk route;
        route.steps = {
            {"SCR_HOME", "HOME_QUICK", "Return", "Down"},
            {"SCR_HOME", "HOME_OPTIONS", "Return", "Down"},
            {"SCR_OPTIONS", "OPTIONS_FILE", "Return", "Down"},
            {"SCR_FILE", "FILE_SAVE", "Return", "Down"},
            {"SCR_FILE", "FILE_SAVE", "L", "Down"},
            {"SCR_FILE", "FILE_SAVE", "Return", "Down"},
            {"SCR_FILE", "FILE_SAVE", "Left", "Down"},
            {"SCR_FILE", "FILE_SAVE", "Return", ""},
        };
        Run(route);
        EXPECT_TRUE(driver.chosen);
        ASSERT_EQ(Races.size(), 1u);
        const uint32_t empty = SaveSlots[0].Empty;  // a packed field: read by value
        ASSERT_EQ(empty, 0u);
        // The duel was lost (the player retired): the round is raced again with a chance less.
        EXPECT_EQ(static_cast<int8_t>(SaveSlots[0].Record.Round), 1);
        EXPECT_EQ(SaveSlots[0].Record.LadderChances, 2);
    }
    TearDown();
    SetUp();
    QuickRaceRuns = false;
    RouteWalk route;
    route.steps = {
        {"SCR_HOME", "HOME_OPTIONS", "Return", "Down"},
        {"SCR_OPTIONS", "OPTIONS_FILE", "Return", "Down"},
        {"SCR_FILE", "FILE_LOAD", "Return", "Down"},
        {"SCR_FILE", "FILE_LOAD", "Left", "Down"},
        {"SCR_FILE", "FILE_LOAD", "Return", ""},
        {"SCR_FILE", "FILE_LOAD", "Escape", "Down"},
        {"SCR_OPTIONS", "OPTIONS_FILE", "Escape", "Down"},
        {"SCR_HOME", "HOME_RESUME", "Return", "Up"},
    };
    bool offered = false;
    route.checkAt = 7;
    route.check = ExpectResumeOffered(offered);
    Run(route);

    EXPECT_TRUE(offered);
    ASSERT_EQ(Races.size(), 1u);
    EXPECT_EQ(Races[0].GameType, RACE_LADDER);
    EXPECT_EQ(static_cast<int8_t>(Races[0].Round), 1);
    EXPECT_EQ(Races[0].LadderChances, 2);
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
}

}  // namespace
