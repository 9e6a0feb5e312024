// The pages that come before and after a session, by the kind of series and the session, run in
// their own loops with the input tick on the fast clock; the player pushes ENTER on each page.
// What is read back: the pages on show in turn, each with its mode, and the font of the rows.
#include "game/pages/page_sequences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/display/race_display.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "host/keyboard.h"
#include "race/car.h"
#include "race/lap_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/pages_frame.h"

namespace {

struct Shown {
    void (*page)();
    int32_t mode;
};
std::vector<Shown> PagesShown;
// The result font while the classification was on show.
int32_t ClassificationFont = -1;
uint64_t LastFrame = 0;
int32_t Frames = 0;

// Once per presented frame: the page on show, and ENTER down for 8 frames of every 16.
void WatchPages(const uint8_t*, uint32_t, void*) {
    const uint64_t n = host::PresentedFrameCount();
    if (n == LastFrame) return;
    LastFrame = n;
    ++Frames;
    void (*const page)() = GameVars.PageDraw;
    if (page != nullptr && page != static_cast<void (*)()>(UpdateNothing) &&
        (PagesShown.empty() || PagesShown.back().page != page)) {
        PagesShown.push_back({page, GameVars.PageMode});
    }
    if (page == static_cast<void (*)()>(ShowRaceClassification)) ClassificationFont = ResultFont;
    host::SetKeyDown(KEY_RETURN, Frames % 16 < 8);
}

std::string Name(void (*page)()) {
    struct Named {
        void (*page)();
        const char* name;
    };
    const Named names[] = {{ShowPracticeTitle, "practice"},
                           {ShowQualifyingHeader, "qualifying header"},
                           {ShowChampionshipPracticeTitle, "championship practice"},
                           {ShowQualifyingTitle, "qualifying title"},
                           {GridFrame, "grid"},
                           {ShowSessionEndMessage, "session end"},
                           {ShowRaceClassification, "classification"},
                           {ShowDriverStandings, "drivers"},
                           {ShowConstructorsStandings, "constructors"}};
    for (const Named& n : names)
        if (n.page == page) return n.name;
    return "other";
}

std::string Names(const std::vector<Shown>& shown) {
    std::string out;
    // The grid runs a loop of its own, without the page modes.
    for (const Shown& s : shown)
        out += Name(s.page) + (s.page == GridFrame ? "" : "/" + std::to_string(s.mode)) + " ";
    return out;
}

class PageSequencesTest : public pages_test::PageLoopTest {
protected:
    void SetUp() override {
        PageLoopTest::SetUp();
        InitDriverRoster();
        InitTeamRoster();
        GameVars.IdleReload = 0xFFFFFFFFu;
        GameVars.RaceExit = RACE_EXIT_NONE;
        GameVars.NumCars = 2;
        GameVars.QualifyCount = 2;
        GameVars.PlayerDriver[0] = 0;
        GameVars.ViewedCar = 0;
        std::memset(Cars, 0, sizeof Cars);
        for (ClassificationRow& row : Classification) row = {NO_CLASSIFIED_CAR, 0, 0};
        Cars[0].Driver = 0;
        Cars[1].Driver = 1;
        Cars[0].FinishPosition = 1;
        Cars[1].FinishPosition = 2;
        Classification[0] = {0, 4, 360000};
        Classification[1] = {1, 4, 361000};
        QualifyingOrder[0] = {90000, 0};
        QualifyingOrder[1] = {91000, 1};
        BestLap = NO_LAP_TIME;
        BestLapDriver = -1;
        PagesShown.clear();
        ClassificationFont = -1;
        LastFrame = host::PresentedFrameCount();
        Frames = 0;
        host::SetExecuteObserver(WatchPages, nullptr);
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        GameVars.Duel = 0;
        GameVars.ArcadeMode = 0;
        PageLoopTest::TearDown();
    }
};

using Sequence = void (*)();
struct Case {
    const char* what;
    uint16_t raceType;
    int16_t session;
    uint16_t duel;
    uint8_t chances;
    Sequence sequence;
    std::vector<Shown> pages;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        GameVars.RaceType = c.raceType;
        GameVars.Session = c.session;
        GameVars.Duel = c.duel;
        GameVars.LadderChances = c.chances;
        PagesShown.clear();
        c.sequence();
        EXPECT_EQ(Names(PagesShown), Names(c.pages)) << c.what;
        EXPECT_EQ(FrameStep, 2) << c.what;
    }
}

// Before a session: the title page of practice and qualifying (with the prompt), the grid before
// the race; a ladder's rounds start with the grid.
TEST_F(PageSequencesTest, EachSessionOpensWithItsTitleOrTheGrid) {
    RunCases({
        {"single practice",
         RACE_SINGLE,
         SESSION_PRACTICE,
         0,
         3,
         ShowSingleRaceIntro,
         {{ShowPracticeTitle, PAGE_PROMPT}}},
        {"single qualifying",
         RACE_SINGLE,
         SESSION_QUALIFY,
         0,
         3,
         ShowSingleRaceIntro,
         {{ShowQualifyingHeader, PAGE_PROMPT}}},
        {"single race",
         RACE_SINGLE,
         SESSION_RACE,
         0,
         3,
         ShowSingleRaceIntro,
         {{GridFrame, PAGE_PLAIN}}},
        {"ladder", RACE_LADDER, SESSION_RACE, 1, 3, ShowLadderIntro, {{GridFrame, PAGE_PLAIN}}},
        {"championship practice",
         RACE_CHAMPIONSHIP,
         SESSION_PRACTICE,
         0,
         3,
         ShowChampionshipIntro,
         {{ShowChampionshipPracticeTitle, PAGE_PROMPT}}},
        {"championship qualifying",
         RACE_CHAMPIONSHIP,
         SESSION_QUALIFY,
         0,
         3,
         ShowChampionshipIntro,
         {{ShowQualifyingTitle, PAGE_PROMPT}}},
        {"championship race",
         RACE_CHAMPIONSHIP,
         SESSION_RACE,
         0,
         3,
         ShowChampionshipIntro,
         {{GridFrame, PAGE_PLAIN}}},
    });
}

// After a race: a single race's message (with the prompt) and classification; a championship
// round's classification and both standings, the constructors' left out in a duel; a ladder
// round's classification, and the standings only with all three chances left.
TEST_F(PageSequencesTest, EachSeriesEndsARaceWithItsResultPages) {
    const Shown message{ShowSessionEndMessage, PAGE_PROMPT};
    const Shown classification{ShowRaceClassification, PAGE_PLAIN};
    const Shown drivers{ShowDriverStandings, PAGE_PLAIN};
    const Shown constructors{ShowConstructorsStandings, PAGE_PLAIN};
    RunCases({
        {"single race", RACE_SINGLE, SESSION_RACE, 0, 3, ShowRaceResult, {message, classification}},
        {"championship",
         RACE_CHAMPIONSHIP,
         SESSION_RACE,
         0,
         3,
         ShowChampionshipResults,
         {classification, drivers, constructors}},
        {"championship duel",
         RACE_CHAMPIONSHIP,
         SESSION_RACE,
         1,
         3,
         ShowChampionshipResults,
         {classification, drivers}},
        {"ladder, three chances",
         RACE_LADDER,
         SESSION_RACE,
         0,
         3,
         ShowLadderResults,
         {classification, drivers, constructors}},
        {"ladder duel, three chances",
         RACE_LADDER,
         SESSION_RACE,
         1,
         3,
         ShowLadderResults,
         {classification, drivers}},
        {"ladder, two chances",
         RACE_LADDER,
         SESSION_RACE,
         1,
         2,
         ShowLadderResults,
         {classification}},
        {"ladder, none left", RACE_LADDER, SESSION_RACE, 1, 0, ShowLadderResults, {classification}},
    });
}

// The classification's rows are in the arcade font under arcade rules, else in the main font.
TEST_F(PageSequencesTest, TheClassificationIsInTheRuleSetsFont) {
    const Sequence sequences[] = {ShowRaceResult, ShowChampionshipResults, ShowLadderResults};
    for (uint16_t arcade = 0; arcade < 2; ++arcade) {
        for (const Sequence sequence : sequences) {
            GameVars.ArcadeMode = arcade;
            GameVars.LadderChances = 2;
            ResultFont = arcade ? MainFont : ArcadeFont;
            ClassificationFont = -1;
            sequence();
            EXPECT_EQ(ClassificationFont, arcade ? ArcadeFont : MainFont) << "arcade " << arcade;
        }
    }
}

}  // namespace
