// The result and standings pages, read back from the texts and sprites each adds for a frame:
// the classification's rows and gaps, the points, the standings' headers and totals, and every
// page's texts inside the screen and clear of each other, in both rule sets' fonts, whatever the
// names; a page given car, driver or team numbers outside their tables reads none of them.
#include "game/pages/result_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/display/race_texts.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "host/host.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/lap_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/pages_frame.h"
#include "tools/default_fonts.h"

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

// The screen rows (from a text's top) that any glyph of a race font inks, its outline included:
// the first and the last, as the data set draws the font.
struct InkRows {
    int first = 0, last = -1;
};
InkRows FontInkRows(const char* name) {
    InkRows rows{1 << 20, -1};
    for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
        for (const tools::FontStyle& style : set.fonts) {
            if (set.directory != "INGAME" || style.name != name) continue;
            const std::optional<tools::FntFont> font = tools::RenderFont(style);
            if (!font) return rows;
            for (int g = 0; g < tools::FNT_GLYPH_COUNT; ++g) {
                if (font->widths[g] == tools::FNT_ABSENT) continue;
                for (int y = 0; y < font->height; ++y) {
                    for (int x = 0; x < font->cellWidth; ++x) {
                        if (font->bitmaps[g][static_cast<size_t>(y) * font->cellWidth + x] == 0)
                            continue;
                        rows.first = std::min(rows.first, y);
                        rows.last = std::max(rows.last, y);
                    }
                }
            }
        }
    }
    return rows;
}

// The first two things on show, on different lines, whose inked boxes meet: texts (the rows any
// glyph of the font may ink) and sprites; "" when none do. Boxes are in screen pixels.
std::string OverlappingLines(const InkRows& ink) {
    struct Box {
        std::string what;
        int32_t line;                      // a text's y, or -1 for a sprite
        int32_t left, top, right, bottom;  // right and bottom past the box
    };
    std::vector<Box> boxes;
    for (const StringNode* s : Strings()) {
        boxes.push_back({"the text at (" + std::to_string(s->X) + ", " + std::to_string(s->Y) + ")",
                         s->Y, 2 * s->X, 2 * s->Y + ink.first, 2 * (s->X + Width(s)),
                         2 * s->Y + ink.last + 1});
    }
    for (const hud_test::DrawnSprite& d : hud_test::Sprites()) {
        boxes.push_back({"the sprite at (" + std::to_string(d.x) + ", " + std::to_string(d.y) + ")",
                         -1, d.left, d.top, d.right, d.bottom});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            if (a.line >= 0 && a.line == b.line) continue;  // one line: OverlappingTexts
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                return a.what + " and " + b.what;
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

// The fastest lap's label at x 20 and its holder's name at x 60, clear of the label, in both rule
// sets' fonts.
TEST_F(ResultPagesTest, TheFastestLapsNameIsClearOfItsLabel) {
    Classify({1, 2, 3});
    BestLap = 89123;
    BestLapDriver = 3;
    for (const uint16_t arcade : {uint16_t{0}, uint16_t{1}}) {
        Clear();
        GameVars.ArcadeMode = arcade;
        ResultFont = arcade ? ArcadeFont : MainFont;
        ShowRaceClassification();
        const int32_t y = 55 + 4 * 12;
        StringNode* label = On(ResultFont, "F.LAP", y);
        StringNode* name = On(ResultFont, GetDriverShortName(3), y);
        ASSERT_NE(label, nullptr) << arcade;
        ASSERT_NE(name, nullptr) << arcade;
        EXPECT_EQ(label->X, 20) << arcade;
        EXPECT_EQ(name->X, 60) << arcade;
        EXPECT_LT(label->X + Width(label), name->X) << arcade;
    }
}

// Every row of the table has its place at x 40 in the title colour, a retired car's too, whose
// time is "DNF".
TEST_F(ResultPagesTest, EveryRowHasItsPlaceARetiredCarsToo) {
    Classify({1, 2, 3, 4, 5});
    Cars[3].FinishPosition = FINISH_RETIRED;
    ShowRaceClassification();
    for (int32_t row = 0; row < 5; ++row) {
        const int32_t y = 55 + 12 * row;
        const StringNode* place = On(MainFont, std::to_string(row + 1).c_str(), y);
        ASSERT_NE(place, nullptr) << "row " << row;
        EXPECT_EQ(place->X, 40);
        EXPECT_EQ(place->R, 240);
        EXPECT_EQ(place->G, 208);
        EXPECT_EQ(place->B, 0);
    }
    const StringNode* dnf = On(MainFont, "DNF", 55 + 12 * 3);
    ASSERT_NE(dnf, nullptr);
    EXPECT_EQ(dnf->X + Width(dnf), 280);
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
        EXPECT_EQ(place->G, 208);
    }
}

// In the classification the gaps count from the winner's laps: cars a lap or two down read
// "+1 LAP" and "+2 LAPS", a car on the winner's lap its time behind.
TEST_F(ResultPagesTest, TheClassificationShowsLappedCarsInLaps) {
    Classify({1, 2, 3, 4});
    Classification[2].Laps = 5;
    Classification[3].Laps = 4;
    ShowRaceClassification();
    EXPECT_NE(On(MainFont, "+1.000", 55 + 12), nullptr);
    EXPECT_NE(On(MainFont, "+1 LAP", 55 + 2 * 12), nullptr);
    EXPECT_NE(On(MainFont, "+2 LAPS", 55 + 3 * 12), nullptr);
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

// The fullest classification, ten rows, both players below them and the fastest lap two rows
// further, in each rule set's font: over the whole cycle of the prompt and its tags at the foot
// of the page no line is drawn over another, whatever letters the names hold.
TEST_F(ResultPagesTest, NoLineOfTheFullestClassificationIsDrawnOverAnother) {
    Classify({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0});
    GameVars.PlayerDriver[1] = 11;
    Cars[11].FinishPosition = FINISH_RETIRED;
    BestLap = 89123;
    BestLapDriver = 1;
    struct Rules {
        uint16_t arcade;
        const char* font;
    };
    for (const Rules rules : {Rules{0, "BRISKO3A"}, Rules{1, "ARCADE3"}}) {
        GameVars.ArcadeMode = rules.arcade;
        ResultFont = rules.arcade ? ArcadeFont : MainFont;
        const InkRows ink = FontInkRows(rules.font);
        ASSERT_GE(ink.last, ink.first) << rules.font;
        bool fastestLap = false, prompt = false;
        for (int32_t frame = 0; frame < 720; ++frame) {
            Clear();
            ShowRaceClassification();
            fastestLap = fastestLap || On(ResultFont, "F.LAP", 55 + 13 * 12) != nullptr;
            prompt = prompt || Find(ResultFont, "PUSH ENTER TO CONTINUE") != nullptr;
            ASSERT_EQ(OverlappingLines(ink), "") << rules.font << " frame " << frame;
        }
        EXPECT_TRUE(fastestLap) << rules.font;
        EXPECT_TRUE(prompt) << rules.font;
    }
}

// A 24-car race in which six drivers scored: the players below the list are placed among the
// drivers who stand in the championship (with points, or classified in the race), ties going to
// the lower driver number; the roster's drivers without a car in the race take no place.
TEST_F(ResultPagesTest, APlayerBelowTheStandingsIsPlacedAmongTheClassifiedCars) {
    std::vector<int16_t> field;
    for (int16_t d = 0; d < 23; ++d) field.push_back(d);
    field.push_back(34);  // the rival, the roster's last driver
    Classify(field);
    const uint8_t scored[6] = {10, 6, 4, 3, 2, 1};
    for (int32_t k = 0; k < 6; ++k) DriverPoints[k + 1] = scored[k];
    GameVars.RaceType = RACE_LADDER;
    GameVars.PlayerDriver[0] = 0;
    GameVars.PlayerDriver[1] = 34;
    ShowDriverStandings();
    char local[32], rival[32];
    std::snprintf(local, sizeof local, "%s", GetDriverShortName(0));
    std::snprintf(rival, sizeof rival, "%s", GetDriverShortName(34));
    const int32_t localY = 55 + 6 * 12, rivalY = 55 + 7 * 12;
    EXPECT_NE(On(MainFont, local, localY), nullptr);
    EXPECT_NE(On(MainFont, "7", localY), nullptr) << "six drivers ahead on points";
    EXPECT_NE(On(MainFont, rival, rivalY), nullptr);
    EXPECT_NE(On(MainFont, "24", rivalY), nullptr) << "the last of the 24 classified cars";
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
        {"a driver's team one past the last", [] { DriverRoster[0].Team = TEAM_COUNT; }},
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

// A driver whose team byte names no team scores for no team: every team keeps its own drivers'
// points and nothing is added past the last team.
TEST_F(ResultPagesTest, PointsOfADriverOfNoTeamCountForNoTeam) {
    DriverPoints[0] = 10;
    DriverPoints[1] = 4;
    const int32_t team1 = DriverRoster[1].Team;
    for (const uint8_t stray : {static_cast<uint8_t>(TEAM_COUNT),
                                static_cast<uint8_t>(TEAM_COUNT + 1), static_cast<uint8_t>(255)}) {
        DriverRoster[0].Team = stray;
        uint16_t totals[TEAM_COUNT + 2];
        for (uint16_t& t : totals) t = 7;
        TeamTotals(totals);
        for (int32_t t = 0; t < TEAM_COUNT; ++t)
            EXPECT_EQ(totals[t], t == team1 ? 4 : 0) << "team " << t << ", stray " << int(stray);
        EXPECT_EQ(totals[TEAM_COUNT], 7) << int(stray);
        EXPECT_EQ(totals[TEAM_COUNT + 1], 7) << int(stray);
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
        GameVars.ArcadeMode = static_cast<uint16_t>(arcade);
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

std::string Short(int32_t driver) {
    return GetDriverShortName(driver);
}

// The texts of a page above its prompt line (the prompt comes and goes with its own counter).
size_t TextsAbovePrompt() {
    size_t n = 0;
    for (const StringNode* s : Strings()) n += s->Y < 220 ? 1 : 0;
    return n;
}

// The drivers by points, equal points in driver-number order; only drivers with points are
// listed, at most ten; a player outside the list comes below it with his own place.
TEST_F(ResultPagesTest, DriverStandingsListTheScorersInOrder) {
    DriverPoints[12] = 15;
    DriverPoints[7] = 10;
    DriverPoints[3] = 10;
    DriverPoints[20] = 1;
    GameVars.PlayerDriver[0] = 0;  // no points: fifth, after the four scorers
    GameVars.PlayerDriver[1] = 3;  // listed already
    ShowDriverStandings();
    struct Row {
        const char* place;
        int32_t driver;
        const char* points;
    };
    const Row rows[] = {{"1", 12, "15 Pts"},
                        {"2", 3, "10 Pts"},
                        {"3", 7, "10 Pts"},
                        {"4", 20, "1 Pt "},
                        {"5", 0, "0 Pts"}};
    int32_t y = 55;
    for (const Row& r : rows) {
        StringNode* place = On(MainFont, r.place, y);
        ASSERT_NE(place, nullptr) << "line " << y;
        EXPECT_EQ(place->X, 40);
        EXPECT_EQ(place->G, 208);
        StringNode* name = On(MainFont, Short(r.driver).c_str(), y);
        ASSERT_NE(name, nullptr) << "driver " << r.driver << " on line " << y;
        EXPECT_EQ(name->X, 60);
        StringNode* points = On(MainFont, r.points, y);
        ASSERT_NE(points, nullptr) << r.points << " on line " << y;
        EXPECT_EQ(points->X + Width(points), 270);
        y += 12;
    }
    // The players marked: this machine's in blue, the other in red; others white.
    EXPECT_EQ(On(MainFont, Short(0).c_str(), 103)->R, 128);
    EXPECT_EQ(On(MainFont, Short(3).c_str(), 67)->R, 208);
    EXPECT_EQ(On(MainFont, Short(12).c_str(), 55)->R, 240);
    // The title, the five rows of three and nothing else (the prompt's tags are sprites).
    EXPECT_EQ(TextsAbovePrompt(), 1u + 5u * 3u);
}

// Twelve scorers: ten rows, then the players further down with their places, each once.
TEST_F(ResultPagesTest, DriverStandingsShowTenRowsAndThePlayersBelow) {
    for (int32_t d = 1; d <= 12; ++d) DriverPoints[d] = static_cast<uint8_t>(50 - d);
    struct Case {
        int16_t local, other;
        std::vector<std::pair<int32_t, const char*>> below;  // driver and place after the tenth
    };
    const Case cases[] = {
        {12, 11, {{12, "12"}, {11, "11"}}},
        {11, -1, {{11, "11"}}},
        {11, 11, {{11, "11"}}},
        {0, 2, {{0, "13"}}},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.PlayerDriver[0] = c.local;
        GameVars.PlayerDriver[1] = c.other;
        ShowDriverStandings();
        EXPECT_NE(On(MainFont, Short(10).c_str(), 55 + 9 * 12), nullptr);
        int32_t y = 55 + 10 * 12;
        for (const auto& [driver, place] : c.below) {
            EXPECT_NE(On(MainFont, Short(driver).c_str(), y), nullptr)
                << "driver " << driver << " on line " << y;
            EXPECT_NE(On(MainFont, place, y), nullptr) << place;
            y += 12;
        }
        EXPECT_EQ(TextsAbovePrompt(), 1u + (10u + c.below.size()) * 3u) << "local " << c.local;
    }
}

// The teams by their drivers' points, only teams with points; the players' teams added below
// with their places, the other player's only outside a ladder.
TEST_F(ResultPagesTest, ConstructorsStandingsListScorersAndThePlayersTeams) {
    const auto driverOf = [](int32_t team, int32_t nth) {
        for (int32_t d = 0; d < DRIVER_COUNT; ++d)
            if (DriverRoster[d].Team == team && nth-- == 0) return d;
        return -1;
    };
    DriverPoints[driverOf(6, 0)] = 4;
    DriverPoints[driverOf(6, 1)] = 5;  // team 6: 9
    DriverPoints[driverOf(1, 0)] = 6;  // team 1: 6
    GameVars.PlayerDriver[0] = static_cast<int16_t>(driverOf(9, 0));
    GameVars.PlayerDriver[1] = static_cast<int16_t>(driverOf(4, 0));
    struct Case {
        uint16_t raceType;
        std::vector<std::pair<int32_t, const char*>> below;  // team and place
    };
    // Teams without points follow in team order: 0, 2, 3, 4, 5, 7, 8, 9, ...
    const Case cases[] = {
        {RACE_CHAMPIONSHIP, {{9, "10"}, {4, "6"}}},
        {RACE_LADDER, {{9, "10"}}},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.RaceType = c.raceType;
        ShowConstructorsStandings();
        EXPECT_NE(On(MainFont, TeamRoster[6].Name, 55), nullptr);
        EXPECT_NE(On(MainFont, "9 Pts", 55), nullptr);
        EXPECT_NE(On(MainFont, TeamRoster[1].Name, 67), nullptr);
        EXPECT_NE(On(MainFont, "2", 67), nullptr);
        int32_t y = 79;
        for (const auto& [team, place] : c.below) {
            StringNode* name = On(MainFont, TeamRoster[team].Name, y);
            ASSERT_NE(name, nullptr) << "team " << team << " on line " << y;
            EXPECT_EQ(name->X, 60);
            EXPECT_EQ(name->R, team == 9 ? 128 : 208);
            EXPECT_NE(On(MainFont, place, y), nullptr) << place;
            EXPECT_NE(On(MainFont, "0 Pts", y), nullptr);
            y += 12;
        }
        EXPECT_EQ(TextsAbovePrompt(), 1u + (2u + c.below.size()) * 3u) << c.raceType;
    }
}

// The classification shows at most ten rows, no more than the field, and stops at the first car
// without a finishing position.
TEST_F(ResultPagesTest, TheClassificationStopsAtTheFirstUnplacedCar) {
    struct Case {
        int32_t cars;
        int32_t unplaced;  // the row whose car has no finishing position, or -1
        int32_t rows;
    };
    const Case cases[] = {{12, -1, 10}, {6, -1, 6}, {12, 4, 4}, {10, 0, 0}};
    for (const Case& c : cases) {
        Clear();
        std::vector<int16_t> field;
        for (int32_t k = 0; k < c.cars; ++k) field.push_back(static_cast<int16_t>(k + 1));
        Classify(field);
        GameVars.PlayerDriver[0] = -1;
        if (c.unplaced >= 0) {
            for (int32_t k = c.unplaced; k < c.cars; ++k) Cars[k].FinishPosition = 0;
        }
        ShowRaceClassification();
        for (int32_t k = 0; k < c.cars; ++k) {
            EXPECT_EQ(On(MainFont, Short(k + 1).c_str(), 55 + 12 * k) != nullptr, k < c.rows)
                << c.cars << " cars, row " << k;
        }
        // The header's three, the rows' place, name and time or gap.
        EXPECT_EQ(TextsAbovePrompt(), 3u + 3u * c.rows) << c.cars << " cars";
    }
}

// A player among the first ten has his row there and only there: only the players outside them
// come below the tenth row, in finishing order.
TEST_F(ResultPagesTest, APlayerAmongTheTenIsNotAddedBelowThem) {
    struct Case {
        int16_t local, other;
        std::vector<int16_t> below;  // the drivers under the tenth row, in order
    };
    // Driver d finishes d-th; driver 0 twelfth.
    const Case cases[] = {
        {0, 3, {0}},
        {3, 11, {11}},
        {2, 5, {}},
        {0, 11, {11, 0}},
    };
    for (const Case& c : cases) {
        Clear();
        Classify({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0});
        GameVars.PlayerDriver[0] = c.local;
        GameVars.PlayerDriver[1] = c.other;
        ShowRaceClassification();
        const std::string what = std::to_string(c.local) + " and " + std::to_string(c.other);
        for (const int16_t driver : {c.local, c.other})
            EXPECT_EQ(pages_test::Count(MainFont, Short(driver).c_str()), 1)
                << "driver " << driver << ", " << what;
        int32_t y = 55 + 10 * 12;
        for (const int16_t driver : c.below) {
            EXPECT_NE(On(MainFont, Short(driver).c_str(), y), nullptr)
                << "driver " << driver << " on line " << y << ", " << what;
            y += 12;
        }
        // The header's three, then place, name and time or gap of each row.
        EXPECT_EQ(TextsAbovePrompt(), 3u + 3u * (10u + c.below.size())) << what;
    }
}

// The duel's result: the verdict, the rival, and both drivers side by side, the one ahead left.
TEST_F(ResultPagesTest, TheVersusResultPutsTheOneAheadOnTheLeft) {
    struct Case {
        uint8_t localAt, rivalAt;
        const char* verdict;
        int32_t verdictY;
        const char* placed;  // or nullptr
    };
    const Case cases[] = {
        {2, 5, "CONGRATULATIONS", 62, "YOU PLACED IN FRONT OF"},
        {4, 1, "SORRY", 62, "YOU PLACED BEHIND"},
        {FINISH_RETIRED, 3, "YOU RETIRED", 80, nullptr},
    };
    SetDriver(0, "ALAN", "", "LOCALMAN", 2, 5, 90);
    SetDriver(9, "RUFUS", "T", "RIVALSON", 7, 15, 90);
    for (const Case& c : cases) {
        Clear();
        Classify({0, 9});
        Cars[0].FinishPosition = c.localAt;
        Cars[1].FinishPosition = c.rivalAt;
        GameVars.PlayerDriver[0] = 0;
        GameVars.PlayerDriver[1] = 9;
        ShowVersusResult();
        StringNode* verdict = On(TimingFont, c.verdict, c.verdictY);
        ASSERT_NE(verdict, nullptr) << c.verdict;
        EXPECT_EQ(verdict->G, 208);
        EXPECT_NEAR(verdict->X * 2 + Width(verdict), 320, 1) << "centred";
        if (c.placed != nullptr) {
            // Both lines white and centred on 160, as the verdict.
            for (StringNode* line :
                 {On(MainFont, c.placed, 85), On(TimingFont, "RUFUS T RIVALSON", 100)}) {
                ASSERT_NE(line, nullptr) << c.placed;
                EXPECT_NEAR(line->X * 2 + Width(line), 320, 1) << c.placed;
                EXPECT_EQ(line->R, 240) << c.placed;
                EXPECT_EQ(line->B, 240) << c.placed;
            }
        } else {
            EXPECT_EQ(Find(TimingFont, "RUFUS T RIVALSON"), nullptr);
        }
        const bool localLeft = c.localAt < c.rivalAt;
        const int32_t left = localLeft ? 0 : 9, right = localLeft ? 9 : 0;
        StringNode* l = On(MainFont, Short(left).c_str(), 125);
        StringNode* r = On(MainFont, Short(right).c_str(), 125);
        ASSERT_NE(l, nullptr) << c.verdict;
        ASSERT_NE(r, nullptr) << c.verdict;
        EXPECT_EQ(l->X, 46);
        EXPECT_EQ(r->X + Width(r), 274);
        const int32_t leftTeam = DriverRoster[left].Team, rightTeam = DriverRoster[right].Team;
        StringNode* lt = On(MainFont, TeamRoster[leftTeam].Name, 138);
        StringNode* re = On(MainFont, TeamRoster[rightTeam].Engine, 148);
        ASSERT_NE(lt, nullptr);
        ASSERT_NE(re, nullptr);
        EXPECT_EQ(lt->X, 46);
        EXPECT_EQ(re->X + Width(re), 274);
        EXPECT_EQ(lt->B, 192);
        // The places: the plate at (12, 126) on the left, (276, 126) on the right.
        EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 12, 126));
        EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.FirstPlace, 276, 126));
        const uint8_t leftAt = localLeft ? c.localAt : c.rivalAt;
        EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.Number0 + leftAt, 12 + 9, 126 + 3))
            << c.verdict;
    }
}

// The round: "FINAL ROUND" at the last, else "ROUND n OF m", on the round titles and the versus
// title, each text at its line and centred on 160 and the offset.
TEST_F(ResultPagesTest, TitlePagesNameTheRound) {
    struct Case {
        int16_t round, rounds;
        const char* text;
    };
    const Case rounds[] = {{1, 17, "ROUND 1 OF 17"},
                           {16, 17, "ROUND 16 OF 17"},
                           {17, 17, "FINAL ROUND"},
                           {4, 4, "FINAL ROUND"}};
    const char* circuit = CurrentCircuit.CircuitName;
    const char* event = CurrentCircuit.EventName;
    ASSERT_NE(circuit, nullptr);
    ASSERT_NE(event, nullptr);
    SetDriver(9, "RUFUS", "", "RIVALSON", 7, 15, 90);
    GameVars.PlayerDriver[1] = 9;
    struct Line {
        int32_t font;      // 0 for MainFont, 1 for TimingFont
        const char* text;  // nullptr: the round
        int32_t y;
        uint8_t blue;  // 0 in the title colour, 240 white, 224 the rival's team
    };
    struct Page {
        const char* name;
        void (*draw)(int32_t);
        bool offsets;  // drawn at an offset (the grid's title blocks)
        std::vector<Line> lines;
    };
    const Page pages[] = {
        {"qualifying",
         [](int32_t) { ShowQualifyingTitle(); },
         false,
         {{1, "QUALIFYING SESSION", 75, 0},
          {0, circuit, 128, 240},
          {0, event, 110, 240},
          {0, nullptr, 152, 0}}},
        {"practice",
         [](int32_t) { ShowChampionshipPracticeTitle(); },
         false,
         {{1, "FREE PRACTICE", 75, 0}, {0, nullptr, 152, 0}}},
        {"grid",
         [](int32_t x) { ShowRoundTitle("STARTING GRID", x); },
         true,
         {{1, "STARTING GRID", 75, 0}, {0, circuit, 128, 240}, {0, nullptr, 152, 0}}},
        {"versus",
         ShowVersusTitle,
         true,
         {{1, "VERSUS", 80, 0},
          {0, circuit, 155, 240},
          {1, "RUFUS RIVALSON", 100, 240},
          {0, TeamRoster[7].Name, 116, 224},
          {0, nullptr, 59, 240},
          {0, event, 137, 240}}},
    };
    for (const Page& page : pages) {
        for (const Case& r : rounds) {
            for (const int32_t offset : {0, -40}) {
                if (offset != 0 && !page.offsets) continue;
                Clear();
                GameVars.Round = r.round;
                GameVars.Rounds = static_cast<uint16_t>(r.rounds);
                page.draw(offset);
                for (const Line& line : page.lines) {
                    const char* text = line.text != nullptr ? line.text : r.text;
                    const std::string what = std::string(page.name) + ": " + text;
                    StringNode* s = On(line.font ? TimingFont : MainFont, text, line.y);
                    ASSERT_NE(s, nullptr) << what;
                    EXPECT_NEAR(s->X * 2 + Width(s), 2 * (160 + offset), 1) << what;
                    EXPECT_EQ(s->B, line.blue) << what;
                }
            }
        }
    }
}

// The ladder's credits: "1" and "CREDIT REMAINING", "2" and "CREDITS REMAINING", or "GAME OVER".
TEST_F(ResultPagesTest, TheCreditsPageCountsTheChancesLeft) {
    struct Case {
        uint8_t chances;
        std::vector<std::pair<const char*, int32_t>> lines;
    };
    const Case cases[] = {
        {1, {{"1", 90}, {"CREDIT REMAINING", 110}}},
        {2, {{"2", 90}, {"CREDITS REMAINING", 110}}},
        {0, {{"GAME OVER", 100}}},
    };
    for (const Case& c : cases) {
        Clear();
        GameVars.LadderChances = c.chances;
        ShowCreditsTitle();
        ASSERT_EQ(Strings().size(), c.lines.size());
        for (const auto& [text, y] : c.lines) {
            StringNode* s = On(TimingFont, text, y);
            ASSERT_NE(s, nullptr) << text;
            EXPECT_NEAR(s->X * 2 + Width(s), 320, 1) << text;
            EXPECT_EQ(s->B, 240);
        }
    }
}

// After practice and qualifying the debug output lists the cars by their best lap, quickest
// first.
TEST_F(ResultPagesTest, TheDebugClassificationOfQualifyingIsByBestLap) {
    Classify({5, 7, 9, 11, 13});
    const uint32_t best[5] = {91000, 89000, 93000, 88000, 90000};
    for (int32_t c = 0; c < 5; ++c) Cars[c].QualifyingTime = best[c];
    std::vector<std::string> lines;
    host::SetDebugSink(testing_support::CollectDebugText, &lines);
    GameVars.Session = SESSION_QUALIFY;
    PrintClassification();
    host::SetDebugSink(nullptr, nullptr);
    std::vector<size_t> at;  // where each driver's row is, in the cars' order of best laps
    for (const int32_t driver : {11, 7, 13, 5, 9}) {
        const std::string name = GetDriverShortName(driver);
        size_t row = lines.size();
        for (size_t k = 0; k < lines.size(); ++k)
            if (lines[k].find(name) != std::string::npos) row = k;
        at.push_back(row);
    }
    for (size_t k = 0; k < at.size(); ++k) ASSERT_LT(at[k], lines.size()) << k;
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_TRUE(std::adjacent_find(at.begin(), at.end()) == at.end());
}

// After a race the debug output lists the classification with each finisher's race time; a
// retired car has no time, whatever its row held.
TEST_F(ResultPagesTest, TheDebugClassificationGivesARetiredCarNoTime) {
    Classify({5, 7, 9});
    GameVars.Session = SESSION_RACE;
    Cars[1].FinishPosition = FINISH_RETIRED;
    std::vector<std::string> lines;
    host::SetDebugSink(testing_support::CollectDebugText, &lines);
    PrintClassification();
    host::SetDebugSink(nullptr, nullptr);
    const auto line = [&](int32_t driver) {
        for (const std::string& l : lines)
            if (l.find(GetDriverShortName(driver)) != std::string::npos) return l;
        return std::string();
    };
    // Rows of 7:30.000, 7:31.000 and 7:32.000.
    EXPECT_NE(line(5).find("7:30.000"), std::string::npos) << line(5);
    EXPECT_NE(line(9).find("7:32.000"), std::string::npos) << line(9);
    ASSERT_NE(line(7), "");
    EXPECT_EQ(line(7).find("7:31.000"), std::string::npos) << line(7);
}

// After a race the debug output's last line names the fastest lap's driver, the roster's first
// driver too, and "-" while nobody has one.
TEST_F(ResultPagesTest, TheDebugClassificationNamesTheFastestLapsDriver) {
    Classify({0, 7, 9});
    BestLap = 89123;
    for (const int32_t driver : {0, 7, -1}) {
        BestLapDriver = static_cast<int16_t>(driver);
        std::vector<std::string> lines;
        host::SetDebugSink(testing_support::CollectDebugText, &lines);
        PrintClassification();
        host::SetDebugSink(nullptr, nullptr);
        ASSERT_FALSE(lines.empty());
        const std::string name = driver >= 0 ? GetDriverShortName(driver) : "-";
        EXPECT_EQ(lines.back().rfind("BEST LAP " + name + " ", 0), 0u) << lines.back();
    }
}

}  // namespace
