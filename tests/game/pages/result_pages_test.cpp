// The result and standings pages, read back from the texts and sprites each adds for a frame:
// the classification's rows and gaps, the points, the standings' headers and totals, and every
// page's texts inside the screen and clear of each other, in both rule sets' fonts, whatever the
// names; a page given car, driver or team numbers outside their tables reads none of them.
#include "game/pages/result_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/display/race_texts.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/lap_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/pages_frame.h"

namespace {

using hud_test::Find;
using hud_test::Strings;
using hud_test::Width;

constexpr uint32_t WINNER_MS = 5400000 / 60;  // 1:30.000 a lap

// The first pair of texts on one line whose spans meet, or "".
std::string OverlappingTexts() {
    const std::vector<StringNode*> all = Strings();
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            const StringNode *a = all[i], *b = all[j];
            if (a->Y != b->Y) continue;
            if (a->X < b->X + Width(b) && b->X < a->X + Width(a))
                return "texts at x " + std::to_string(a->X) + " and " + std::to_string(b->X) +
                       " on line " + std::to_string(a->Y);
        }
    }
    return "";
}

class ResultPagesTest : public pages_test::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        InitDriverRoster();
        InitTeamRoster();
        GameVars.Circuit = 3;
        SelectCircuit();
        GameVars.Session = SESSION_RACE;
        GameVars.RaceLaps = 5;
        GameVars.Round = 1;
        GameVars.Rounds = 17;
        GameVars.LadderChances = 3;
        std::memset(Cars, 0, sizeof Cars);
        std::memset(DriverPoints, 0, sizeof DriverPoints);
        for (ClassificationRow& row : Classification) row = {NO_CLASSIFIED_CAR, 0, 0};
        BestLap = NO_LAP_TIME;
        BestLapDriver = -1;
    }
    void TearDown() override {
        InitDriverRoster();
        InitTeamRoster();
        Clear();
    }
    // Car i drives drivers[i] and is classified i + 1, all on the winner's lap, a second apart.
    static void Classify(const std::vector<int16_t>& drivers) {
        GameVars.NumCars = static_cast<uint16_t>(drivers.size());
        for (size_t i = 0; i < drivers.size(); ++i) {
            const auto car = static_cast<uint8_t>(i);
            Cars[car].Driver = drivers[i];
            Cars[car].FinishPosition = static_cast<uint8_t>(i + 1);
            Classification[i] = {car, 6, static_cast<uint32_t>(5 * WINNER_MS + 1000 * i)};
        }
    }
    static StringNode* On(int32_t font, const char* text, int32_t y) {
        for (StringNode* s : Strings())
            if (s->Y == y && hud_test::Holds(s, font, text)) return s;
        return nullptr;
    }
};

// Nobody has finished: the header, the players' own rows and the prompt, nothing else.
TEST_F(ResultPagesTest, AClassificationWithNoFinisherShowsOnlyThePlayers) {
    Classify({5, 0, 7, 9, 11, 13});
    for (int32_t car = 0; car < 6; ++car) Cars[car].FinishPosition = 0;
    Cars[1].FinishPosition = FINISH_RETIRED;  // this machine's player
    GameVars.PlayerDriver[1] = 9;
    ShowRaceClassification();
    EXPECT_NE(On(MainFont, "RACE CLASSIFICATION", 15), nullptr);
    EXPECT_NE(On(MainFont, "AFTER 5 LAPS", 27), nullptr);
    EXPECT_NE(On(MainFont, "Race Time", 42), nullptr);
    char local[32], other[32];
    std::snprintf(local, sizeof local, "%s", GetDriverShortName(0));
    std::snprintf(other, sizeof other, "%s", GetDriverShortName(9));
    StringNode* first = On(MainFont, local, 55);
    ASSERT_NE(first, nullptr) << "this machine's player first";
    EXPECT_EQ(first->R, 128);
    EXPECT_NE(On(MainFont, "DNF", 55), nullptr);
    StringNode* second = On(MainFont, other, 67);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->R, 208);
    EXPECT_NE(On(MainFont, "4", 67), nullptr) << "the other player's place";
    for (const char* absent : {"1", "2", "3", "F.LAP"}) EXPECT_EQ(Find(MainFont, absent), nullptr);
    EXPECT_LE(Strings().size(), 9u);
}

// Players beyond the tenth row come below it, the one who finished ahead first; the fastest lap
// two rows under the last.
TEST_F(ResultPagesTest, PlayersBelowTheTableComeInFinishingOrder) {
    Classify({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0});
    GameVars.PlayerDriver[1] = 11;  // 11th, ahead of this machine's player (12th)
    BestLap = 89123;
    BestLapDriver = 3;
    ShowRaceClassification();
    char name[32];
    std::snprintf(name, sizeof name, "%s", GetDriverShortName(11));
    EXPECT_NE(On(MainFont, name, 55 + 10 * 12), nullptr);
    std::snprintf(name, sizeof name, "%s", GetDriverShortName(0));
    EXPECT_NE(On(MainFont, name, 55 + 11 * 12), nullptr);
    EXPECT_NE(On(MainFont, "F.LAP", 55 + 13 * 12), nullptr);
    StringNode* lap = On(MainFont, "1:29.123", 55 + 13 * 12);
    ASSERT_NE(lap, nullptr);
    EXPECT_EQ(lap->X + Width(lap), 280);
    StringNode* winner = On(MainFont, "7:30.000", 55);
    ASSERT_NE(winner, nullptr) << "the winner's race time";
    EXPECT_EQ(winner->X + Width(winner), 280);
}

// A car behind by whole laps shows the laps, "+1 LAP" or "+n LAPS"; on the winner's lap the time.
TEST_F(ResultPagesTest, TheGapIsInLapsOrInTime) {
    struct Case {
        uint8_t laps;
        uint32_t time;
        const char* text;
    };
    const Case cases[] = {{5, 100000, "+1 LAP"},
                          {4, 100000, "+2 LAPS"},
                          {6, 101234, "+1.234"},
                          {6, 161000, "+1:01.000"}};
    for (const Case& c : cases) {
        Clear();
        Classification[1] = {1, c.laps, c.time};
        DrawGap(1, 67, 6, 100000);
        StringNode* gap = On(MainFont, c.text, 67);
        ASSERT_NE(gap, nullptr) << c.text;
        EXPECT_EQ(gap->X + Width(gap), 280) << c.text;
        StringNode* place = On(MainFont, "2", 67);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->X, 40);
        EXPECT_EQ(place->G, PAGE_TITLE_G);
    }
}

TEST_F(ResultPagesTest, OnePointIsAPtAndAnyOtherNumberPts) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "1 Pt "}, {0, "0 Pts"}, {2, "2 Pts"}, {272, "272 Pts"}};
    for (const auto& [points, text] : cases) {
        Clear();
        DrawPoints(270, 80, points);
        ASSERT_EQ(Strings().size(), 1u);
        StringNode* shown = On(MainFont, text, 80);
        ASSERT_NE(shown, nullptr) << text;
        EXPECT_EQ(shown->X + Width(shown), 270) << text;
    }
}

// The standings' header by the round: none in round 1, "AFTER n ROUNDS" later, "FINAL" at the
// last round (and in a ladder lost for good, on the drivers' page only).
TEST_F(ResultPagesTest, TheStandingsHeaderFollowsTheRound) {
    struct Case {
        uint16_t raceType;
        int16_t round, rounds;
        uint8_t chances;
        void (*page)();
        const char* title;
        const char* subtitle;  // on line 27 with the title on 15, or nullptr
        bool final;
    };
    const Case cases[] = {
        {RACE_CHAMPIONSHIP, 1, 17, 3, ShowDriverStandings, "CHAMPIONSHIP STANDINGS", nullptr,
         false},
        {RACE_CHAMPIONSHIP, 3, 17, 3, ShowDriverStandings, "CHAMPIONSHIP STANDINGS",
         "AFTER 3 ROUNDS", false},
        {RACE_CHAMPIONSHIP, 17, 17, 3, ShowConstructorsStandings, "CONSTRUCTORS STANDINGS", nullptr,
         true},
        {RACE_LADDER, 5, 12, 0, ShowDriverStandings, "CHAMPIONSHIP STANDINGS", nullptr, true},
        {RACE_LADDER, 5, 12, 0, ShowConstructorsStandings, "CONSTRUCTORS STANDINGS",
         "AFTER 5 ROUNDS", false},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.RaceType = c.raceType;
        GameVars.Round = c.round;
        GameVars.Rounds = static_cast<uint16_t>(c.rounds);
        GameVars.LadderChances = c.chances;
        c.page();
        const std::string what = std::string(c.title) + " round " + std::to_string(c.round);
        EXPECT_NE(On(MainFont, c.title, c.subtitle != nullptr ? 15 : 27), nullptr) << what;
        if (c.subtitle != nullptr) {
            EXPECT_NE(On(MainFont, c.subtitle, 27), nullptr) << what;
        }
        EXPECT_EQ(On(MainFont, "FINAL", 15) != nullptr, c.final) << what;
    }
}

// Two drivers of one team scoring 8 points each a round over 17 rounds: 272, not 272 - 256.
TEST_F(ResultPagesTest, ConstructorsTotalsDoNotWrapAt256) {
    std::vector<int32_t> team0;
    for (int32_t d = 0; d < DRIVER_COUNT; ++d)
        if (DriverRoster[d].Team == 0) team0.push_back(d);
    ASSERT_GE(team0.size(), 2u);
    DriverPoints[team0[0]] = 136;
    DriverPoints[team0[1]] = 136;
    // Two teams level: the lower number first.
    for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
        if (DriverRoster[d].Team == 5 && DriverPoints[d] == 0) {
            DriverPoints[d] = 20;
            break;
        }
    }
    for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
        if (DriverRoster[d].Team == 2 && DriverPoints[d] == 0) {
            DriverPoints[d] = 20;
            break;
        }
    }
    uint16_t totals[TEAM_COUNT];
    TeamTotals(totals);
    EXPECT_EQ(totals[0], 272);
    GameVars.PlayerDriver[0] = -1;
    ShowConstructorsStandings();
    EXPECT_NE(On(MainFont, "272 Pts", 55), nullptr);
    EXPECT_NE(On(MainFont, TeamRoster[0].Name, 55), nullptr);
    EXPECT_NE(On(MainFont, TeamRoster[2].Name, 67), nullptr);
    EXPECT_NE(On(MainFont, TeamRoster[5].Name, 79), nullptr);
    EXPECT_EQ(Find(MainFont, "4"), nullptr) << "teams without points are not listed";
}

// Numbers outside their tables (a damaged classification, a stray driver or team byte, a player
// slot of no driver): every page draws, skipping what it cannot name. The sanitizers of the test
// build catch a read outside a table.
TEST_F(ResultPagesTest, RowsReadOnlyTheCarsDriversAndTeamsThatExist) {
    void (*const pages[])() = {ShowRaceClassification,
                               ShowDriverStandings,
                               ShowConstructorsStandings,
                               ShowVersusResult,
                               ShowCreditsTitle,
                               ShowSessionEndMessage,
                               GridFrame};
    struct Case {
        const char* what;
        void (*damage)();
    };
    const Case cases[] = {
        {"a classified car past the field", [] { Classification[0].Car = 200; }},
        {"a car's driver past the roster", [] { Cars[1].Driver = 99; }},
        {"a negative driver", [] { Cars[2].Driver = -3; }},
        {"a driver's team past the teams", [] { DriverRoster[0].Team = 50; }},
        {"player drivers past the roster",
         [] {
             GameVars.PlayerDriver[0] = 77;
             GameVars.PlayerDriver[1] = -5;
         }},
        {"a fastest lap by no driver",
         [] {
             BestLap = 90000;
             BestLapDriver = 300;
         }},
        {"a grid place of no driver",
         [] {
             GameVars.QualifyCount = 2;
             QualifyingOrder[0] = {90000, 500};
             QualifyingOrder[1] = {91000, 34};
         }},
        {"a viewed car past the field", [] { GameVars.ViewedCar = 4000; }},
    };
    for (const Case& c : cases) {
        Classify({0, 1, 2, 3});
        GameVars.PlayerDriver[0] = 0;
        GameVars.PlayerDriver[1] = 1;
        GameVars.ViewedCar = 0;
        GameVars.QualifyCount = 0;
        InitDriverRoster();
        c.damage();
        for (void (*page)() : pages) {
            Clear();
            page();
        }
        for (int32_t duel = 0; duel < 2; ++duel) {
            Clear();
            GameVars.Duel = static_cast<uint16_t>(duel);
            ShowSessionEndMessage();
        }
        GameVars.Duel = 0;
        SUCCEED() << c.what;
    }
}

// Every page's texts inside the screen and clear of each other, in the Grand Prix and the arcade
// fonts, for every driver and team of the season in the longest rows the pages have.
TEST_F(ResultPagesTest, EveryPageFitsTheScreenWhateverTheNames) {
    struct Page {
        const char* name;
        void (*draw)();
    };
    const Page pages[] = {
        {"classification", ShowRaceClassification},
        {"drivers", ShowDriverStandings},
        {"constructors", ShowConstructorsStandings},
        {"versus result", ShowVersusResult},
        {"versus title", [] { ShowVersusTitle(0); }},
        {"credits", ShowCreditsTitle},
        {"qualifying title", ShowQualifyingTitle},
        {"practice title", ShowChampionshipPracticeTitle},
        {"starting grid title", [] { ShowRoundTitle("STARTING GRID", 0); }},
        {"practice", ShowPracticeTitle},
        {"qualifying", ShowQualifyingHeader},
        {"single race grid", [] { ShowSingleRaceTitle("STARTING GRID", 0); }},
        {"session end", ShowSessionEndMessage},
    };
    for (uint16_t arcade = 0; arcade < 2; ++arcade) {
        GameVars.ArcadeMode = arcade;
        ResultFont = arcade ? ArcadeFont : MainFont;
        for (int32_t circuit = 0; circuit < 18; ++circuit) {
            for (int32_t first = 0; first < DRIVER_COUNT; ++first) {
                // Twelve drivers from `first` on, two of them players below the tenth row; all
                // with points, the one ahead three laps down and retired cars among them.
                std::vector<int16_t> field;
                for (int32_t k = 0; k < 12; ++k)
                    field.push_back(static_cast<int16_t>((first + k) % DRIVER_COUNT));
                Classify(field);
                Classification[9].Laps = 3;
                Cars[11].FinishPosition = FINISH_RETIRED;
                for (int32_t k = 0; k < 12; ++k)
                    DriverPoints[field[k]] = static_cast<uint8_t>(100 + k);
                GameVars.PlayerDriver[0] = field[11];
                GameVars.PlayerDriver[1] = field[10];
                GameVars.ViewedCar = 11;
                GameVars.Circuit = static_cast<int16_t>(circuit);
                SelectCircuit();
                BestLap = 599999;
                BestLapDriver = field[0];
                GameVars.Round = 12;
                GameVars.LadderChances = static_cast<uint8_t>(first % 3);
                for (const Page& page : pages) {
                    for (uint16_t duel = 0; duel < 2; ++duel) {
                        Clear();
                        GameVars.Duel = duel;
                        page.draw();
                        const std::string what = std::string(page.name) + " from driver " +
                                                 std::to_string(first) + " circuit " +
                                                 std::to_string(circuit) + " arcade " +
                                                 std::to_string(arcade);
                        ASSERT_EQ(pages_test::TextOutsideTheScreen(), "") << what;
                        ASSERT_EQ(OverlappingTexts(), "") << what;
                    }
                }
            }
        }
    }
    GameVars.Duel = 0;
}

// Every page drawn over the cloth as a player sees it (KESTREL_PAGES_PNG_DIR keeps them): the
// cloth's greys and the page's title colour are on the screen.
TEST_F(ResultPagesTest, EveryPageIsDrawnOverTheCloth) {
    Classify({4, 0, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25});
    Cars[0].FinishPosition = 2;
    Cars[1].FinishPosition = 1;
    Classification[0].Car = 1;
    Classification[1].Car = 0;
    for (int32_t k = 0; k < 12; ++k) DriverPoints[Cars[k].Driver] = static_cast<uint8_t>(20 - k);
    GameVars.PlayerDriver[0] = 0;
    GameVars.PlayerDriver[1] = 4;
    GameVars.ViewedCar = 1;
    Cars[1].QualifyingTime = 88321;
    GameVars.QualifyCount = 12;
    for (int32_t i = 0; i < 12; ++i)
        QualifyingOrder[i] = {88000u + 250u * i, uint16_t(Cars[i].Driver)};
    GameVars.Round = 4;
    GameVars.LadderChances = 2;
    BestLap = 88321;
    BestLapDriver = 0;
    struct Page {
        const char* name;
        void (*draw)();
    };
    const Page pages[] = {
        {"classification", ShowRaceClassification},
        {"drivers", ShowDriverStandings},
        {"constructors", ShowConstructorsStandings},
        {"versus_result", ShowVersusResult},
        {"versus_title", [] { ShowVersusTitle(0); }},
        {"credits", ShowCreditsTitle},
        {"qualifying_title", ShowQualifyingTitle},
        {"practice_title", ShowPracticeTitle},
        {"session_end", ShowSessionEndMessage},
        {"grid",
         [] {
             GridState = GridSequenceState{-840, 3, 60, 0, 1};
             GridFrame();
         }},
        {"grid_title",
         [] {
             GridState = GridSequenceState{-320, 1, 300, 0, 1};
             GridFrame();
         }},
        {"loading", DrawLoadingPage},
    };
    for (const Page& page : pages) {
        Clear();
        const host::DisplayFrame& frame = pages_test::ShowPage(page.name, page.draw);
        bool title = false;
        std::vector<bool> seen(65536, false);
        int32_t colours = 0;
        for (uint32_t y = 0; y < frame.height; ++y) {
            for (uint32_t x = 0; x < frame.width; ++x) {
                const uint32_t rgb = frame.Rgb(x, y);
                const uint32_t r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
                title |= r > 200 && g > 170 && g < 230 && b < 40;
            }
        }
        for (const uint16_t p : frame.pixels) {
            if (!seen[p]) {
                seen[p] = true;
                ++colours;
            }
        }
        EXPECT_GT(colours, page.draw == DrawLoadingPage ? 2 : 20) << page.name;
        // The grid's places and the credits are all in white.
        const std::string name = page.name;
        EXPECT_EQ(title, name != "loading" && name != "credits" && name != "grid") << page.name;
    }
}

}  // namespace
