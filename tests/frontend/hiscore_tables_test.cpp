// The hiscore tables: the defaults, the order of each table with its tie-breaks, and the
// insertion of a pending result.
#include "frontend/hiscore/hiscore_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/default_circuit.h"

namespace {

// A copy of a field of a packed record (the checks take their values by reference).
template <typename T>
T V(T value) {
    return value;
}

class HiscoreTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitTeamRoster();
        InitDriverRoster();
        record = GameRecord{};
        Record = &record;
        HiscoreNewRow = nullptr;
    }
    void TearDown() override {
        InitTeamRoster();
        InitDriverRoster();
        Record = nullptr;
        HiscoreNewRow = nullptr;
    }
    // Eight rows of one driver, initials "R0" to "R7", laps 100.000 s + 1 s a row, or scores.
    static void Rows(HiscoreRow* table, uint8_t driver) {
        for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
            const char initials[3] = {'R', static_cast<char>('0' + i), 'X'};
            std::memcpy(table[i].Initials, initials, 3);
            table[i].Driver = driver;
            table[i].LapTime = 100000u + 1000u * static_cast<uint32_t>(i);
        }
    }
    static std::string Initials(const HiscoreRow& row) { return std::string(row.Initials, 3); }
    GameRecord record{};
};

TEST_F(HiscoreTablesTest, TheBuiltInRowsKeepTheirRules) {
    for (int32_t c = 0; c < DEFAULT_HISCORE_CIRCUITS; ++c) {
        const uint32_t base = DefaultHiscores[c][0].Time;
        EXPECT_GE(base, 74991u);
        EXPECT_LE(base, 119743u);
        for (int32_t i = 0; i < DEFAULT_HISCORE_ROWS; ++i) {
            const DefaultHiscoreRow& row = DefaultHiscores[c][i];
            EXPECT_LT(V(row.Driver), 35u);
            for (char ch : row.Initials) EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
            if (i == 0) continue;
            EXPECT_GE(V(row.Time), 8u);
            EXPECT_LE(V(row.Time), 5419u);
            if (i > 1) {
                EXPECT_GT(V(row.Time), V(DefaultHiscores[c][i - 1].Time)) << c << " " << i;
            }
        }
    }
}

TEST_F(HiscoreTablesTest, TheDefaultsFillEveryTableInOrder) {
    InitHiscores();
    const HiscoreTables& h = record.Hiscores;
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        for (const HiscoreRow* bonus : {h.ArcadeLaps[17], h.GrandPrixLaps[17]}) {
            EXPECT_EQ(Initials(bonus[i]), "---");
            EXPECT_EQ(uint32_t{bonus[i].LapTime}, HISCORE_NO_TIME);
            EXPECT_EQ(bonus[i].Driver, 0);
        }
    }
    for (int32_t c = 0; c < 17; ++c) {
        const uint32_t b = DefaultHiscores[c][0].Time + 2000;
        EXPECT_EQ(uint32_t{h.GrandPrixLaps[c][0].LapTime}, b);
        EXPECT_EQ(uint32_t{h.GrandPrixLaps[c][3].LapTime}, b + DefaultHiscores[c][3].Time);
        EXPECT_EQ(uint32_t{h.ArcadeLaps[c][0].LapTime}, b + DefaultHiscores[c][8].Time);
        EXPECT_EQ(Initials(h.ArcadeLaps[c][7]), std::string(DefaultHiscores[c][15].Initials, 3));
        for (int32_t i = 1; i < HISCORE_ROWS; ++i) {
            EXPECT_GT(uint32_t{h.GrandPrixLaps[c][i].LapTime},
                      uint32_t{h.GrandPrixLaps[c][i - 1].LapTime});
            EXPECT_GT(uint32_t{h.ArcadeLaps[c][i].LapTime},
                      uint32_t{h.ArcadeLaps[c][i - 1].LapTime});
        }
    }
    const struct {
        const HiscoreRow* table;
        int circuit, a0, b0, a7, b7;
    } series[] = {{h.ArcadeChampionship, 0, 3, 45, 10, 10},
                  {h.GrandPrixChampionship, 1, 1, 90, 8, 20},
                  {h.ArcadeLadder, 2, 3, 45, 10, 10},
                  {h.GrandPrixLadder, 3, 1, 90, 8, 20}};
    for (const auto& s : series) {
        EXPECT_EQ(V(s.table[0].ScoreA), s.a0);
        EXPECT_EQ(V(s.table[0].ScoreB), s.b0);
        EXPECT_EQ(V(s.table[7].ScoreA), s.a7);
        EXPECT_EQ(V(s.table[7].ScoreB), s.b7);
        EXPECT_EQ(Initials(s.table[5]), std::string(DefaultHiscores[s.circuit][5].Initials, 3));
    }
}

TEST_F(HiscoreTablesTest, RestoringTheDefaultsTwiceGivesTheSameTables) {
    InitHiscores();
    const HiscoreTables first = record.Hiscores;
    std::memset(&record.Hiscores, 0x77, sizeof record.Hiscores);
    InitHiscores();
    EXPECT_EQ(std::memcmp(&first, &record.Hiscores, sizeof first), 0);
}

// The defaults go into the 2,560 bytes of the tables and nowhere else in the record.
TEST_F(HiscoreTablesTest, TheDefaultsLeaveTheRestOfTheRecordAsItWas) {
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    InitHiscores();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    const size_t first = offsetof(GameRecord, Hiscores), end = first + 2560;
    ASSERT_EQ(sizeof record.Hiscores, 2560u);
    for (size_t i = 0; i < sizeof record; ++i)
        if (i < first || i >= end) {
            ASSERT_EQ(bytes[i], 0x5A) << "byte " << i;
        }
}

// Rows of driver 0 (team 0); the result's driver is of another team whose rating the case sets.
TEST_F(HiscoreTablesTest, ALapGoesToItsPlaceWithTheTieBreakOfTheTeamRating) {
    const uint8_t rowDriver = 0;
    const uint16_t resultDriver = 3;
    ASSERT_NE(DriverRoster[rowDriver].Team, DriverRoster[resultDriver].Team);
    const struct {
        const char* what;
        uint32_t time;
        int resultRating;  // against the rows' 50
        int place;
    } cases[] = {
        {"better than row 0", 90000, 50, 0},
        {"worse than every row", 200000, 50, 7},
        {"between rows 2 and 3", 102500, 50, 3},
        {"equal to row 2, equal rating: below it", 102000, 50, 3},
        {"equal to row 2, lower team rating beats it", 102000, 40, 2},
        {"equal to row 2, higher rating stays below", 102000, 60, 3},
    };
    for (const auto& c : cases) {
        HiscoreRow table[HISCORE_ROWS];
        Rows(table, rowDriver);
        TeamRoster[DriverRoster[rowDriver].Team].Rating = 50;
        TeamRoster[DriverRoster[resultDriver].Team].Rating = static_cast<uint16_t>(c.resultRating);
        PendingResult result{};
        result.Time = c.time;
        result.Driver = resultDriver;
        const HiscoreRow old7 = table[7];
        const HiscoreRow atPlace = table[c.place];
        EXPECT_EQ(InsertHiscore(table, result, HiscoreOrder::Laps), c.place) << c.what;
        EXPECT_EQ(uint32_t{table[c.place].LapTime}, c.time) << c.what;
        EXPECT_EQ(table[c.place].Driver, resultDriver) << c.what;
        // The initials stay as the place held them until the entry writes them.
        EXPECT_EQ(Initials(table[c.place]), Initials(atPlace)) << c.what;
        if (c.place < 7) {
            EXPECT_EQ(Initials(table[7]), Initials(old7).replace(1, 1, "6")) << c.what;
            EXPECT_EQ(uint32_t{table[c.place + 1].LapTime}, uint32_t{atPlace.LapTime}) << c.what;
        }
    }
}

TEST_F(HiscoreTablesTest, LadderAndChampionshipKeepTheirOwnOrders) {
    // Rows of scores (A, B) = (i + 1, 90 - 10 i) for both.
    const struct {
        const char* what;
        HiscoreOrder order;
        int16_t a, b;
        int place;
        int resultRating = 50;  // the result's team against the rows' 50
    } cases[] = {
        {"ladder: a better rung, fewer points", HiscoreOrder::Ladder, 1, 0, 1},
        {"ladder: same rung, more points", HiscoreOrder::Ladder, 3, 75, 2},
        {"ladder: same rung and points, equal rating", HiscoreOrder::Ladder, 3, 70, 3},
        {"ladder: rung 0 above all", HiscoreOrder::Ladder, 0, 0, 0},
        {"ladder: a rung below zero is above all (signed)", HiscoreOrder::Ladder, -1, 0, 0},
        {"championship: more points", HiscoreOrder::Championship, 9, 85, 1},
        {"championship: same points, better place", HiscoreOrder::Championship, 2, 70, 2},
        {"championship: same points and place, equal rating", HiscoreOrder::Championship, 3, 70, 3},
        {"championship: points below zero are the least", HiscoreOrder::Championship, 1, -1, 7},
        {"ladder: a full tie, lower team rating beats the row", HiscoreOrder::Ladder, 3, 70, 2, 40},
        {"ladder: a full tie, higher rating stays below", HiscoreOrder::Ladder, 3, 70, 3, 60},
        {"championship: a full tie, lower team rating beats the row", HiscoreOrder::Championship, 3,
         70, 2, 40},
        {"championship: a full tie, higher rating stays below", HiscoreOrder::Championship, 3, 70,
         3, 60},
    };
    for (const auto& c : cases) {
        HiscoreRow table[HISCORE_ROWS];
        Rows(table, 0);
        for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
            table[i].ScoreA = static_cast<uint16_t>(i + 1);
            table[i].ScoreB = static_cast<uint16_t>(90 - 10 * i);
        }
        // The rows drive for driver 0's team, the result for driver 3's.
        TeamRoster[DriverRoster[0].Team].Rating = 50;
        TeamRoster[DriverRoster[3].Team].Rating = static_cast<uint16_t>(c.resultRating);
        PendingResult result{};
        result.Driver = 3;
        result.ScoreA = static_cast<uint16_t>(c.a);
        result.ScoreB = static_cast<uint16_t>(c.b);
        EXPECT_EQ(InsertHiscore(table, result, c.order), c.place) << c.what;
        EXPECT_EQ(static_cast<int16_t>(V(table[c.place].ScoreA)), c.a) << c.what;
        EXPECT_EQ(static_cast<int16_t>(V(table[c.place].ScoreB)), c.b) << c.what;
    }
}

// A bad save can hold a row whose driver byte is past the 35 drivers of the roster. Such a row
// has no team and so no rating above anyone's: on a full tie even a result of the lowest-rated
// team (rating 1) stays below it, and nothing is read past the roster.
TEST_F(HiscoreTablesTest, ARowOfADriverOutsideTheRosterKeepsItsPlaceOnATie) {
    const struct {
        HiscoreOrder order;
        uint8_t driver;
    } cases[] = {{HiscoreOrder::Laps, 35},
                 {HiscoreOrder::Laps, 255},
                 {HiscoreOrder::Ladder, 35},
                 {HiscoreOrder::Championship, 35}};
    for (auto& team : TeamRoster) team.Rating = 100;
    TeamRoster[DriverRoster[3].Team].Rating = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(c.order) << ", driver "
                                        << int{c.driver});
        HiscoreRow table[HISCORE_ROWS];
        Rows(table, 0);
        PendingResult result{};
        result.Driver = 3;
        if (c.order == HiscoreOrder::Laps) {
            result.Time = 102000;  // row 2's lap
        } else {
            for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
                table[i].ScoreA = static_cast<uint16_t>(i + 1);
                table[i].ScoreB = static_cast<uint16_t>(90 - 10 * i);
            }
            result.ScoreA = 3;  // row 2's scores
            result.ScoreB = 70;
        }
        table[2].Driver = c.driver;
        EXPECT_EQ(InsertHiscore(table, result, c.order), 3);
        EXPECT_EQ(table[2].Driver, c.driver);
        EXPECT_EQ(Initials(table[2]), "R2X");
        EXPECT_EQ(table[3].Driver, 3);
    }
}

TEST_F(HiscoreTablesTest, TheFirstLapOnTheBonusCircuitTakesRowZero) {
    InitHiscores();
    record.PendingResult.Circuit = 17;
    record.PendingResult.Time = 599000;
    record.PendingResult.Driver = 4;
    InsertArcadeLapTime();
    EXPECT_EQ(HiscoreNewPlace, 0);
    EXPECT_EQ(HiscoreNewRow, &record.Hiscores.ArcadeLaps[17][0]);
    EXPECT_EQ(uint32_t{record.Hiscores.ArcadeLaps[17][1].LapTime}, HISCORE_NO_TIME);
}

TEST_F(HiscoreTablesTest, EachInsertionUsesItsOwnTable) {
    InitHiscores();
    record.PendingResult = PendingResult{1000, 2, 1, 200, 5, RESULT_SINGLE_RACE};
    const HiscoreTables before = record.Hiscores;
    const struct {
        void (*insert)();
        const HiscoreRow* row;
    } cases[] = {{InsertArcadeLapTime, &record.Hiscores.ArcadeLaps[5][0]},
                 {InsertGpLapTime, &record.Hiscores.GrandPrixLaps[5][0]},
                 {InsertArcadeLadder, &record.Hiscores.ArcadeLadder[0]},
                 {InsertGpLadder, &record.Hiscores.GrandPrixLadder[0]},
                 {InsertArcadeChampionship, &record.Hiscores.ArcadeChampionship[0]},
                 {InsertGpChampionship, &record.Hiscores.GrandPrixChampionship[0]}};
    for (const auto& c : cases) {
        record.Hiscores = before;
        c.insert();
        EXPECT_EQ(HiscoreNewRow, c.row);
        EXPECT_EQ(c.row->Driver, 2);
    }
}

TEST_F(HiscoreTablesTest, ALapTableOfNoCircuitIsCircuitZeros) {
    InitHiscores();
    record.PendingResult = PendingResult{1000, 2, 1, 0, 255, RESULT_SINGLE_RACE};
    InsertGpLapTime();
    EXPECT_EQ(HiscoreNewRow, &record.Hiscores.GrandPrixLaps[0][0]);
}

TEST_F(HiscoreTablesTest, TablesOfAnOlderSlotGetTheirDefaults) {
    HiscoreTables tables{};
    tables.ArcadeLadder[3].ScoreA = 9;  // a table that was written stays as it is
    EXPECT_EQ(MendUnwrittenHiscores(tables), 2 * 18 + 3);
    HiscoreTables defaults{};
    WriteDefaultHiscores(defaults);
    EXPECT_EQ(
        std::memcmp(tables.GrandPrixLaps, defaults.GrandPrixLaps, sizeof tables.GrandPrixLaps), 0);
    EXPECT_EQ(V(tables.ArcadeLadder[3].ScoreA), 9);
    EXPECT_EQ(V(tables.ArcadeLadder[0].ScoreA), 0);
    EXPECT_EQ(MendUnwrittenHiscores(tables), 0);
}

TEST_F(HiscoreTablesTest, InitialsThatAreNotLettersShowSafely) {
    const struct {
        const char raw[3];
        const char* shown;
    } cases[] = {{{'A', 'B', 'C'}, "ABC"},
                 {{'-', '-', '-'}, "---"},
                 {{'a', '\0', '\xff'}, "???"},
                 {{'%', 'Z', '9'}, "?Z?"}};
    for (const auto& c : cases) {
        HiscoreRow row{};
        std::memcpy(row.Initials, c.raw, 3);
        char text[4];
        SafeInitials(text, row);
        EXPECT_STREQ(text, c.shown);
    }
}

// The default lap tables against the computer cars' own laps. On each season circuit, under
// each rule set, the computer cars race on the easy level a new game starts on; every car's best
// lap from its second lap on is kept. A table's best row asks for no faster a lap than the
// fastest car's best, give or take half a second (and no faster than the base time of 119,743 ms
// the tables stop at gives), so that a good player can beat it, and its last row for no slower a
// lap than the middle car's best, give or take a second.
class DefaultLapTables : public testing_support::DefaultCircuitRace,
                         public testing::WithParamInterface<int32_t> {
protected:
    // The computer cars' best laps of a race on circuit `circuit`, fastest first.
    std::vector<uint32_t> ComputerLaps(int32_t circuit, uint8_t arcade) {
        record_ = ComputerRaceRecord(circuit, 0);
        TakeRecord(record_);
        GameVars.ArcadeMode = arcade;
        GameVars.Circuit = static_cast<int16_t>(circuit);
        GameVars.TimeLimit = 0x7FFFFFFF;
        LoadRace(circuit, 0);
        if (HasFatalFailure()) return {};
        testing_support::StartRaceSession(QualifyingTimesSetup);
        const int32_t cars = GameVars.NumCars;
        std::vector<int32_t> laps(cars, 0);
        std::vector<uint32_t> best(cars, UINT32_MAX);
        // The whole race, 30 steps a second.
        for (int32_t step = 0; step < 30 * 60 * 15 && GameVars.RaceExit == RACE_EXIT_NONE; ++step) {
            RaceLogicTick();
            for (int32_t i = 0; i < cars; ++i) {
                if (Cars[i].Laps == laps[i]) continue;
                laps[i] = Cars[i].Laps;
                // The first timed lap starts from the grid.
                if (laps[i] >= 3) best[i] = std::min(best[i], Cars[i].LastLapTime);
            }
        }
        EXPECT_NE(GameVars.RaceExit, RACE_EXIT_NONE) << "the race ran to its end";
        std::sort(best.begin(), best.end());
        return best;
    }
    GameRecord record_{};
};

TEST_P(DefaultLapTables, AGoodPlayerCanBeatTheTablesTheComputerCarsRaceTo) {
    const int32_t circuit = GetParam();
    HiscoreTables tables{};
    WriteDefaultHiscores(tables);
    for (const uint8_t arcade : {uint8_t{0}, uint8_t{1}}) {
        const std::vector<uint32_t> laps = ComputerLaps(circuit, arcade);
        if (HasFatalFailure()) return;
        const uint32_t fastest = laps.front(), middle = laps[laps.size() / 2];
        ASSERT_LT(middle, UINT32_MAX) << "the computer cars did their laps";
        const HiscoreRow* table =
            arcade ? tables.ArcadeLaps[circuit] : tables.GrandPrixLaps[circuit];
        const uint32_t best = table[0].LapTime, last = table[HISCORE_ROWS - 1].LapTime;
        const char* rules = arcade ? "Arcade" : "Grand Prix";
        EXPECT_GE(best + 500, std::min(fastest, 119743u + 2000u))
            << rules << ": the fastest computer car's best lap is " << fastest;
        EXPECT_LE(last, middle + 1000)
            << rules << ": the middle computer car's best lap is " << middle;
    }
}

INSTANTIATE_TEST_SUITE_P(SeasonCircuits, DefaultLapTables,
                         testing::Range(0, DEFAULT_HISCORE_CIRCUITS));

}  // namespace
