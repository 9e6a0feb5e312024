// The qualifying list, the race length, the pit plan, the saved result and the points.
#include "race/session_timing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/game_record.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "tests/support/support.h"

namespace {

// Real times of a small meeting: drivers 0 and 1 drive cars 1 and 2; drivers 6 and 8 share car 7.
const RealTimeRow REAL_TIMES[] = {
    {1, 0, 95000}, {2, 1, 96000}, {7, 6, 97000}, {5, 2, 95500}, {0, REAL_TIMES_END, 0},
};

class SessionTiming : public ::testing::Test {
protected:
    void SetUp() override {
        InitDriverRoster();
        InitTeamRoster();
        std::memset(Cars, 0, sizeof Cars);
        GameVars = GameVarsBlock{};
        GameVars.PlayerDriver[0] = -1;
        GameVars.PlayerDriver[1] = -1;
        GameVars.Record = &record_;
        record_ = GameRecord{};
        CurrentCircuit = CircuitRecord{};
        CurrentCircuit.RealTimes = REAL_TIMES;
        CurrentCircuit.PoleGap = 5000;
        CurrentCircuit.ReferenceLap = 90000;
        CurrentCircuit.ReferenceSplit1 = 30000;
        CurrentCircuit.ReferenceSplit2 = 60000;
        CurrentCircuit.Laps = 72;
        LapLength = 128 * 4000;
        record_.RandomSeed = 1234;
        Record = &record_;
        ClearFinishOrder();
    }
    void TearDown() override { Record = nullptr; }

    std::vector<std::pair<uint32_t, int32_t>> List() const {
        std::vector<std::pair<uint32_t, int32_t>> rows;
        for (int32_t i = 0; i < GameVars.QualifyCount; ++i) {
            rows.emplace_back(QualifyingOrder[i].Time, QualifyingOrder[i].Driver);
        }
        return rows;
    }

    GameRecord record_{};
};

using Rows = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(SessionTiming, RealTimesScaleByDifficultyAndWeather) {
    struct Case {
        uint16_t difficulty, weather;
        uint32_t pole;
    } cases[] = {{0, 0, 99000}, {1, 0, 94500}, {2, 0, 90000}, {0, 1, 103500}, {2, 1, 94500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty * 10 + c.weather);
        GameVars.Difficulty = c.difficulty;
        GameVars.Weather = c.weather;
        QualifyingTimesSetup();
        ASSERT_EQ(+GameVars.QualifyCount, 4);
        EXPECT_EQ(QualifyingOrder[0].Time, c.pole);
        EXPECT_EQ(QualifyingOrder[0].Driver, 0);
        // The sorted order, and the backup the sessions start from.
        EXPECT_EQ(QualifyingOrder[1].Driver, 2);
        EXPECT_EQ(std::memcmp(QualifyingBackup, QualifyingOrder, sizeof QualifyingOrder), 0);
    }
}

TEST_F(SessionTiming, PlayersStandLastWithoutATime) {
    GameVars.Difficulty = 2;
    struct Case {
        const char* name;
        uint16_t raceType;
        int16_t player1, player2;
        Rows rows;
        int16_t rival;
    } cases[] = {
        // Two players: both their cars' rows go, player 2 ahead of player 1.
        {"two players",
         RACE_SINGLE,
         1,
         8,
         {{90000, 0}, {90500, 2}, {NO_LAP_TIME, 8}, {NO_LAP_TIME, 1}},
         8},
        // A ladder keeps the rival's car row and drives it as that row's driver.
        {"ladder", RACE_LADDER, 1, 8, {{90000, 0}, {90500, 2}, {92000, 6}, {NO_LAP_TIME, 1}}, 6},
        // A rival whose car has no row is appended without a time before player 1.
        {"ladder, no row",
         RACE_LADDER,
         1,
         13,
         {{90000, 0}, {90500, 2}, {92000, 6}, {NO_LAP_TIME, 13}, {NO_LAP_TIME, 1}},
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameVars.RaceType = c.raceType;
        GameVars.PlayerDriver[0] = c.player1;
        GameVars.PlayerDriver[1] = c.player2;
        QualifyingTimesSetup();
        EXPECT_EQ(List(), c.rows);
        EXPECT_EQ(+GameVars.PlayerDriver[1], c.rival);
    }
}

TEST_F(SessionTiming, ADuelHasTwoRowsAndThePlayerStartsSecond) {
    GameVars.Duel = 1;
    GameVars.PlayerDriver[0] = 3;
    GameVars.PlayerDriver[1] = 5;
    for (int32_t run = 0; run < 20; ++run) {
        QualifyingTimesSetup();
        ASSERT_EQ(+GameVars.QualifyCount, 2);
        EXPECT_EQ(QualifyingOrder[0].Driver, 5);
        EXPECT_GE(QualifyingOrder[0].Time, 91000u);
        EXPECT_LE(QualifyingOrder[0].Time, 95000u);
        EXPECT_EQ(QualifyingOrder[1].Time, NO_LAP_TIME);
        EXPECT_EQ(QualifyingOrder[1].Driver, 3);
    }
    // The opponent's time comes from the shared generator: the same seed, the same time.
    record_.RandomSeed = 77;
    QualifyingTimesSetup();
    const uint32_t first = QualifyingOrder[0].Time;
    record_.RandomSeed = 77;
    QualifyingTimesSetup();
    EXPECT_EQ(QualifyingOrder[0].Time, first);
    // A duel never runs its qualifying: the session becomes the race.
    GameVars.Session = SESSION_QUALIFY;
    InitSessionTiming();
    EXPECT_EQ(+GameVars.Session, SESSION_RACE);
}

TEST_F(SessionTiming, RaceLength) {
    struct Case {
        const char* name;
        uint16_t arcade, demo;
        uint8_t laps, setting, difficulty;
        uint16_t raceLaps;
    } cases[] = {
        {"Grand Prix 72 laps at 5 %", 0, 0, 72, 5, 1, 3},
        {"Grand Prix full length", 0, 0, 72, 100, 1, 72},
        {"arcade easy", 1, 0, 72, 5, 0, 3},
        {"arcade medium", 1, 0, 72, 5, 1, 5},
        {"arcade hard", 1, 0, 72, 5, 2, 7},
        {"demo race", 0, 1, 72, 100, 1, 5},
        // A short circuit at the lowest setting still races one lap.
        {"no laps at all", 0, 0, 10, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameVars.ArcadeMode = c.arcade;
        GameVars.DemoMode = c.demo;
        CurrentCircuit.Laps = c.laps;
        record_.Laps = c.setting;
        record_.Difficulty = c.difficulty;
        InitSessionTiming();
        EXPECT_EQ(+GameVars.RaceLaps, c.raceLaps);
        EXPECT_EQ(+GameVars.RaceDistance, 4000u * c.raceLaps);
    }
}

TEST_F(SessionTiming, SessionStartValues) {
    QualifyingTimesSetup();
    for (int16_t session : {SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}) {
        SCOPED_TRACE(session);
        GameVars.Session = session;
        GameVars.TimeLimit = 1234;
        BestLap = 1;
        BestLapDriver = PrevBestDriver = 9;
        BestSplit1 = BestSplit2 = 5;
        // The tables start from their backups.
        QualifyingOrder[0].Time = 7;
        Classification[0].Car = 3;
        InitSessionTiming();
        EXPECT_EQ(QualifyingOrder[0].Time, QualifyingBackup[0].Time);
        EXPECT_EQ(Classification[0].Car, ClassificationBackup[0].Car);
        EXPECT_EQ(PrevBestDriver, -1);
        if (session == SESSION_QUALIFY) {
            EXPECT_EQ(+GameVars.TimeLimit, 3600000u);
            EXPECT_EQ(BestLap, QualifyingOrder[0].Time);
            EXPECT_EQ(BestLapDriver, QualifyingOrder[0].Driver);
            EXPECT_EQ(BestSplit1, 30000);
            EXPECT_EQ(BestSplit2, 60000);
            EXPECT_EQ(PrevBestLap, 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(+GameVars.TimeLimit, session == SESSION_RACE ? 1234u : 3600000u);
            EXPECT_EQ(BestLap, NO_LAP_TIME);
            EXPECT_EQ(BestLapDriver, -1);
            EXPECT_EQ(BestSplit1, -1);
            EXPECT_EQ(BestSplit2, -1);
            EXPECT_EQ(PrevBestLap, NO_LAP_TIME);
        }
    }
}

TEST_F(SessionTiming, AnImprovedTimeResortsTheList) {
    QualifyingTimesSetup();  // 99,000 driver 0, 99,550 driver 2, 100,100 driver 1, 101,200 driver 6
    Cars[4].Driver = 6;
    Cars[4].QualifyingTime = 99200;
    EXPECT_EQ(UpdateQualifyingPosition(4), 2);
    const Rows list = List();
    EXPECT_EQ((Rows{list.begin(), list.begin() + 3}), (Rows{{99000, 0}, {99200, 6}, {99550, 2}}));
    // An equal time keeps the earlier row ahead.
    Cars[5].Driver = 2;
    Cars[5].QualifyingTime = 99000;
    EXPECT_EQ(UpdateQualifyingPosition(5), 2);
    // A driver without a row changes nothing.
    const Rows before = List();
    testing_support::DebugCapture debug;
    Cars[6].Driver = 30;
    Cars[6].QualifyingTime = 1;
    EXPECT_EQ(UpdateQualifyingPosition(6), 0);
    EXPECT_EQ(List(), before);
    EXPECT_NE(debug.text.find("Cannot find driver qualify position"), std::string::npos);
}

TEST_F(SessionTiming, PitPlans) {
    struct Case {
        uint8_t fuel1, fuel2;
        uint16_t players, laps;
        uint8_t first1, first2, second1, second2;  // a team's first car, then its second
    } cases[] = {
        {30, 100, 1, 10, 3, 6, 4, 7},
        {30, 100, 1, 5, 2, 0, 3, 0},  // L / 3 is 1: one stop at half distance
        {30, 100, 1, 3, 0, 0, 0, 0},  // a stop at lap 1 cancels every stop
        {30, 100, 1, 2, 0, 0, 0, 0},  // the second of two stops at lap 1 cancels them too
        {31, 100, 1, 10, 5, 0, 6, 0},
        {69, 100, 1, 10, 5, 0, 6, 0},
        {50, 100, 1, 10, 5, 0, 6, 0},
        {70, 100, 1, 10, 0, 0, 0, 0},
        {20, 60, 2, 12, 6, 0, 7, 0},  // two players: the mean, 40
        {31, 30, 2, 10, 3, 6, 4, 7},  // the mean of 30.5 is 30
    };
    GameVars.NumCars = 2;
    Cars[0].Driver = 0;  // team 0's first car
    Cars[0].CarNumber = TeamRoster[0].Car1;
    Cars[1].Driver = 1;  // and its second
    Cars[1].CarNumber = TeamRoster[0].Car2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fuel1) << " % over " << c.laps);
        GameVars.Fuel[0] = c.fuel1;
        GameVars.Fuel[1] = c.fuel2;
        GameVars.Players = c.players;
        GameVars.RaceLaps = c.laps;
        PlanPitStops();
        EXPECT_EQ(Cars[0].PitLap1, c.first1);
        EXPECT_EQ(Cars[0].PitLap2, c.first2);
        EXPECT_EQ(Cars[1].PitLap1, c.second1);
        EXPECT_EQ(Cars[1].PitLap2, c.second2);
    }
}

TEST_F(SessionTiming, PointsSkipARetiredCarAndScoreARoundOnce) {
    std::memset(DriverPoints, 0, sizeof DriverPoints);
    GameVars.NumCars = 8;
    for (int32_t i = 0; i < 8; ++i) {
        Cars[i].Driver = static_cast<int16_t>(10 + i);
        Cars[i].FinishPosition = static_cast<uint8_t>(i + 1);
        Classification[i].Car = static_cast<uint8_t>(i);
    }
    Cars[2].FinishPosition = FINISH_RETIRED;
    Classification[4].Car = NO_CLASSIFIED_CAR;
    PointsRound = -1;
    GameVars.Round = 3;
    AwardChampionshipPoints();
    AwardChampionshipPoints();
    const uint8_t expected[8] = {10, 6, 0, 3, 0, 1, 0, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(DriverPoints[10 + i], expected[i]) << i;
    EXPECT_EQ(PointsRound, 3);
}

TEST_F(SessionTiming, SavedResultComesBackAsItWas) {
    GameVars.NumCars = 3;
    for (int32_t i = 0; i < 3; ++i) {
        Cars[i].FinishPosition = static_cast<uint8_t>(3 - i);
        Cars[i].QualifyingTime = 90000u + static_cast<uint32_t>(i);
        Classification[i] = {static_cast<uint8_t>(2 - i), 5, 400000u + static_cast<uint32_t>(i)};
    }
    BestLap = 88000;
    BestLapDriver = 4;
    SaveRaceResult();
    std::memset(Cars, 0, sizeof Cars);
    ClearFinishOrder();
    BestLap = NO_LAP_TIME;
    BestLapDriver = -1;
    RestoreRaceResult();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Cars[i].FinishPosition, 3 - i);
        EXPECT_EQ(Cars[i].QualifyingTime, 90000u + static_cast<uint32_t>(i));
        EXPECT_EQ(Classification[i].Car, 2 - i);
        EXPECT_EQ(Classification[i].Time, 400000u + static_cast<uint32_t>(i));
    }
    EXPECT_EQ(Classification[3].Car, NO_CLASSIFIED_CAR);
    EXPECT_EQ(BestLap, 88000u);
    EXPECT_EQ(BestLapDriver, 4);
}

// Four cars in running order 2, 0, 3, 1 (car 3 retired against a wall) on a lap of 4,000 x 128.
class RaceClassification : public SessionTiming {
protected:
    void SetUp() override {
        SessionTiming::SetUp();
        std::memset(CarAIs, 0, sizeof CarAIs);
        GameVars.NumCars = 4;
        GameVars.RaceLaps = 3;
        GameVars.QualifyCount = 1;
        QualifyingOrder[0] = {90000, 7};
        const uint8_t positions[4] = {2, 4, 1, 3};
        for (int32_t i = 0; i < 4; ++i) {
            Cars[i].Controller = -1;
            Cars[i].Driver = static_cast<int16_t>(20 + i);
            CarAIs[i].Position = positions[i];
            CarAIs[i].Laps = 3;
        }
        CarAIs[3].Retired = 2;
        BestLap = NO_LAP_TIME;
        BestLapDriver = -1;
    }
    std::vector<int32_t> Order() const {
        std::vector<int32_t> cars;
        for (int32_t i = 0; i < 4; ++i) cars.push_back(Classification[i].Car);
        return cars;
    }
};

TEST_F(RaceClassification, TheWinnerAndTheCarsStillRunningBehindHim) {
    Cars[2].FinishPosition = 1;
    Cars[2].LineTime = 280000;
    Cars[2].Laps = 4;
    // Car 0 is half a lap behind the winner's line, car 1 a lap and a half.
    CarAIs[2].Laps = 4;
    CarAIs[0].Distance = 2000 * 128;
    CarAIs[1].Laps = 2;
    CarAIs[1].Distance = 2000 * 128;
    Cars[0].Laps = 3;
    Cars[1].Laps = 2;
    BuildRaceClassification();
    EXPECT_EQ(Order(), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(Classification[0].Time, 280000u);
    EXPECT_EQ(Classification[0].Laps, 4);
    EXPECT_EQ(Classification[1].Time, 280000u + 45000u);
    EXPECT_EQ(Classification[1].Laps, 4);
    EXPECT_EQ(Classification[2].Time, 280000u + 45000u + 90000u);
    EXPECT_EQ(Classification[2].Laps, 3);
    EXPECT_EQ(Classification[3].Laps, NO_CLASSIFIED_LAPS);
    EXPECT_EQ(Cars[0].FinishPosition, 2);
    EXPECT_EQ(Cars[1].FinishPosition, 3);
    EXPECT_EQ(Cars[3].FinishPosition, FINISH_RETIRED);
    // Nobody completed a lap: the race has no fastest lap (the pole time is no lap of it).
    EXPECT_EQ(BestLap, NO_LAP_TIME);
    EXPECT_EQ(BestLapDriver, -1);
}

// Only a computer car out of the race for good (retired 2 or more) is classified as retired; one
// just stopping, or a player's car, is classified running in its place.
TEST_F(RaceClassification, OnlyAComputerCarRetiredForGoodIsClassifiedRetired) {
    const struct {
        int16_t controller;
        uint8_t retired;
        bool out;
    } cases[] = {{-1, 1, false}, {-1, 2, true}, {-1, 3, true}, {0, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controller << " retired " << int{c.retired});
        SetUp();
        Cars[2].FinishPosition = 1;
        Cars[2].LineTime = 280000;
        Cars[3].Controller = c.controller;
        CarAIs[3].Retired = c.retired;
        BuildRaceClassification();
        EXPECT_EQ(Order(), c.out ? (std::vector<int32_t>{2, 0, 1, 3})
                                 : (std::vector<int32_t>{2, 0, 3, 1}));
        EXPECT_EQ(Cars[3].FinishPosition, c.out ? FINISH_RETIRED : 3);
    }
}

// Every car of the field past the flag: the classification lists them all by finishing place,
// the last one too, each with its own line time and laps.
TEST_F(RaceClassification, AFieldThatAllFinishedIsListedByFinishingPlace) {
    CarAIs[3].Retired = 0;
    const uint8_t places[4] = {3, 1, 4, 2};
    for (int32_t i = 0; i < 4; ++i) {
        Cars[i].FinishPosition = places[i];
        Cars[i].LineTime = 280000u + 1000u * places[i];
        Cars[i].Laps = 4;
    }
    BuildRaceClassification();
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 3, 0, 2}));
    for (int32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(Classification[row].Time, 281000u + 1000u * static_cast<uint32_t>(row)) << row;
        EXPECT_EQ(Classification[row].Laps, 4) << row;
    }
}

TEST_F(RaceClassification, ALapTooShortToMeasureGivesTheRunningCarsTheWinnersTime) {
    LapLength = 100;
    Cars[2].FinishPosition = 1;
    Cars[2].LineTime = 280000;
    BuildRaceClassification();
    EXPECT_EQ(Classification[1].Time, 280000u);
    EXPECT_EQ(Classification[2].Time, 280000u);
}

TEST_F(RaceClassification, ARaceLeftWithoutAWinnerIsTimedAtThePolePace) {
    for (int32_t laps : {3, 43, 44, 72}) {
        SCOPED_TRACE(laps);
        SetUp();
        GameVars.RaceLaps = static_cast<uint16_t>(laps);
        BuildRaceClassification();
        EXPECT_EQ(Order(), (std::vector<int32_t>{2, 0, 1, 3}));
        uint32_t previous = static_cast<uint32_t>(laps) * 90000u + 7000u;
        for (int32_t i = 0; i < 3; ++i) {
            const uint32_t time = Classification[i].Time;
            EXPECT_GE(time, previous + 123u) << i;
            EXPECT_LE(time, previous + 750u * static_cast<uint32_t>(laps)) << i;
            EXPECT_EQ(Classification[i].Laps, time / 90000u) << i;
            EXPECT_EQ(Cars[Classification[i].Car].FinishPosition, i + 1) << i;
            previous = time;
        }
        EXPECT_EQ(Cars[3].FinishPosition, FINISH_RETIRED);
    }
    // Nobody completed a lap: no fastest lap is made up for the page.
    EXPECT_EQ(BestLap, NO_LAP_TIME);
    EXPECT_EQ(BestLapDriver, -1);
    // The times come from the shared generator: the same seed gives the same result.
    record_.RandomSeed = 5;
    SetUp();
    record_.RandomSeed = 5;
    BuildRaceClassification();
    const uint32_t first = Classification[2].Time;
    SetUp();
    record_.RandomSeed = 5;
    BuildRaceClassification();
    EXPECT_EQ(Classification[2].Time, first);
}

// The gaps of a race left without a winner run from 123 to 750 x laps ms inclusive, the draw taken
// modulo the range's 2128 values at 3 laps: seeds whose next draw is 0, 2127 and 2128 give the
// first car the smallest gap, the largest, and the smallest again.
TEST_F(RaceClassification, ARaceLeftWithoutAWinnerDrawsGapsFrom123To750PerLap) {
    struct Case {
        uint16_t seed;
        uint32_t gap;
    } cases[] = {{1771, 123}, {63822, 2250}, {5371, 123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SetUp();
        record_.RandomSeed = c.seed;
        BuildRaceClassification();
        EXPECT_EQ(Classification[0].Time, 3u * 90000u + 7000u + c.gap);
    }
}

// A race left without a winner after laps were driven: its fastest lap stays the lap a car
// drove, and the winner's time is never quicker than that lap on every lap of the race (the pole
// pace, or the fastest lap's when that was slower).
TEST_F(RaceClassification, ARaceLeftWithoutAWinnerKeepsItsFastestLapAndNoWinnerBeatsIt) {
    struct Case {
        uint32_t bestLap;  // the fastest lap driven
        uint32_t pace;     // the lap the times are reckoned from
    };
    for (const Case c : {Case{85000, 90000}, Case{90000, 90000}, Case{98172, 98172}}) {
        SCOPED_TRACE(c.bestLap);
        SetUp();
        BestLap = c.bestLap;
        BestLapDriver = 21;
        BuildRaceClassification();
        EXPECT_EQ(BestLap, c.bestLap);
        EXPECT_EQ(BestLapDriver, 21);
        const uint32_t winner = Classification[0].Time;
        EXPECT_GE(winner, 3u * c.pace + 7000u + 123u);
        EXPECT_LE(winner, 3u * c.pace + 7000u + 750u * 3u);
        EXPECT_GE(winner, 3u * BestLap) << "the winner averaged a lap quicker than the fastest";
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Classification[i].Laps, Classification[i].Time / c.pace) << i;
    }
}

}  // namespace
