// The race's working values from the record: the mappings, the season drawn for a new series
// (the same on two linked machines), the ladder's rival and the rounds' weather and circuits.
#include "game/race/game_vars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/game_record.h"
#include "race/rosters.h"

namespace {

class GameVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = GameRecord{};
        record_.RandomSeed = 4321;
        record_.Round = 5;
        record_.Rounds = 17;
        record_.Fuel[0] = record_.Fuel[1] = 50;
        record_.Driver2 = -1;
        Record = &record_;
        InitDriverRoster();
        InitTeamRoster();
    }
    void TearDown() override { Record = nullptr; }
    GameRecord record_{};
};

TEST_F(GameVarsTest, RecordFieldsMapAsTheRaceReadsThem) {
    record_.Track = 255;
    record_.AnalogOrig = 1;
    record_.Downforce[0] = 1;
    record_.Downforce[1] = 4;
    record_.DisplayFlags = 3;
    record_.Session = 1;
    InitGameVars(&record_);
    EXPECT_EQ(+GameVars.Circuit, -1) << "Track 255 reads as a signed byte until a round sets it";
    EXPECT_EQ(+GameVars.AnalogOrig[0], 2);
    EXPECT_EQ(+GameVars.AnalogOrig[1], 2);
    EXPECT_EQ(+GameVars.Downforce[0], 3);
    EXPECT_EQ(+GameVars.Downforce[1], 0);
    EXPECT_EQ(+GameVars.RacingLine, 1);
    EXPECT_EQ(+GameVars.Filtering, 1);
    EXPECT_EQ(+GameVars.Session, SESSION_QUALIFY);
    EXPECT_EQ(+GameVars.Players, 1);
    EXPECT_EQ(PointsRound, -1);
    for (uint8_t origin : {uint8_t{0}, uint8_t{2}, uint8_t{7}}) {
        record_.AnalogOrig = origin;
        InitGameVars(&record_);
        EXPECT_EQ(+GameVars.AnalogOrig[0], std::max<uint16_t>(origin, 2));
    }
}

TEST_F(GameVarsTest, Player1sFuelOfFourMeansFullTanksThatWeighNothing) {
    const struct {
        uint8_t fuel0, fuel1;
        uint8_t want0, want1;
        uint16_t load;
    } cases[] = {{4, 2, 100, 100, 0}, {60, 4, 60, 4, 1}, {30, 80, 30, 80, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fuel0));
        record_.Fuel[0] = c.fuel0;
        record_.Fuel[1] = c.fuel1;
        InitGameVars(&record_);
        EXPECT_EQ(+GameVars.Fuel[0], c.want0);
        EXPECT_EQ(+GameVars.Fuel[1], c.want1);
        EXPECT_EQ(+GameVars.StartFuel[0], c.want0);
        EXPECT_EQ(+GameVars.StartFuel[1], c.want1);
        EXPECT_EQ(+GameVars.FuelLoad, c.load);
    }
}

TEST_F(GameVarsTest, ANewSeriesDrawsItsSeasonAndAGoingOneKeepsIt) {
    record_.GameType = RACE_CHAMPIONSHIP;
    record_.Order = 1;
    std::memset(record_.DriverPoints, 7, sizeof record_.DriverPoints);
    for (int32_t r = 0; r < 18; ++r) record_.CircuitOrder[r] = static_cast<uint8_t>(17 - r);
    record_.CameraPreset = 3;
    // Round 5: the stored order and points stay.
    InitGameVars(&record_);
    EXPECT_EQ(+GameVars.Round, 5);
    EXPECT_EQ(DriverPoints[0], 7);
    EXPECT_EQ(+record_.CircuitOrder[0], 17);
    EXPECT_EQ(+record_.RandomSeed, 4321) << "nothing drawn";
    // Round 255: a fresh order of the 17 circuits in rounds 1 to 17, no points.
    for (const bool bonus : {false, true}) {
        SCOPED_TRACE(bonus);
        record_.Round = static_cast<uint8_t>(ROUND_NONE);
        record_.CheatMode = bonus ? CHEAT_BONUS_TRACK : 0;
        InitGameVars(&record_);
        EXPECT_EQ(+GameVars.Round, 1);
        EXPECT_EQ(+GameVars.LadderChances, 3);
        EXPECT_EQ(std::count(std::begin(DriverPoints), std::end(DriverPoints), 0), DRIVER_COUNT);
        const int32_t n = bonus ? 18 : 17;
        const std::set<uint8_t> circuits(record_.CircuitOrder, record_.CircuitOrder + n);
        EXPECT_EQ(circuits.size(), static_cast<size_t>(n));
        EXPECT_EQ(*circuits.rbegin(), n - 1);
        // Round r is stored at r - 1: the byte after the table is the camera preset, untouched.
        EXPECT_EQ(+record_.CameraPreset, 3);
        const auto wet = std::count(std::begin(record_.WetRounds), std::end(record_.WetRounds), 1);
        EXPECT_GT(wet, 0);
        EXPECT_LT(wet, 18);
    }
}

// Two linked machines race from records that differ only in what each keeps to itself: their
// seasons and values are the same.
TEST_F(GameVarsTest, TwoLinkedMachinesBuildTheSameValues) {
    GameRecord machines[2];
    GameVarsBlock built[2];
    for (int32_t m = 0; m < 2; ++m) {
        GameRecord& r = machines[m];
        r = GameRecord{};
        r.RandomSeed = 999;  // the seed the link's handshake shares
        r.GameType = RACE_CHAMPIONSHIP;
        r.Order = 1;
        r.Round = static_cast<uint8_t>(ROUND_NONE);
        r.Rounds = 17;
        r.Weather = 2;
        r.TwoPlayer = 1;
        r.Driver1 = 3;
        r.Driver2 = 8;
        r.Fuel[0] = r.Fuel[1] = 60;
        r.MachineNumber = static_cast<uint8_t>(m);
        r.CdMode = static_cast<uint8_t>(m * 2);
        r.CameraPreset = static_cast<uint8_t>(m * 4);
        Record = &r;
        InitGameVars(&r);
        GameVars.Record = nullptr;
        built[m] = GameVars;
        Record = &record_;
    }
    EXPECT_EQ(+built[0].LocalPlayer, 0);
    EXPECT_EQ(+built[1].LocalPlayer, 1);
    EXPECT_EQ(std::memcmp(machines[0].CircuitOrder, machines[1].CircuitOrder, 18), 0);
    EXPECT_EQ(std::memcmp(machines[0].WetRounds, machines[1].WetRounds, 18), 0);
    EXPECT_EQ(+machines[0].RandomSeed, +machines[1].RandomSeed);
    built[1].LocalPlayer = 0;
    built[1].Sound = built[0].Sound;
    EXPECT_EQ(std::memcmp(&built[0], &built[1], sizeof built[0]), 0);
}

TEST_F(GameVarsTest, RoundsTakeTheirWeatherCircuitAndLadderRival) {
    for (int32_t r = 0; r < 18; ++r) {
        record_.CircuitOrder[r] = static_cast<uint8_t>((r * 5) % 17);
        record_.WetRounds[r] = static_cast<uint8_t>(r % 2);
    }
    // A season with the bonus circuit ends on it, in round 18.
    record_.CircuitOrder[17] = 17;
    // Weather 1 is wet every round; 2 takes the round's flag (round 4 at index 3, the last round
    // 18 at index 17).
    const struct {
        uint8_t weather;
        int8_t round;
        uint16_t wet;
    } weather[] = {{1, 4, 1}, {1, 5, 1}, {0, 4, 0}, {2, 4, 1}, {2, 5, 0}, {2, 18, 1}};
    for (const auto& c : weather) {
        record_.GameType = RACE_CHAMPIONSHIP;
        record_.Weather = c.weather;
        record_.Round = static_cast<uint8_t>(c.round);
        InitGameVars(&record_);
        SetupRound();
        EXPECT_EQ(+GameVars.Weather, c.wet) << int(c.weather) << " round " << int(c.round);
        EXPECT_EQ(+GameVars.Circuit, c.round - 1) << "a championship in order";
    }
    record_.Order = 1;
    record_.Round = 4;
    InitGameVars(&record_);
    SetupRound();
    EXPECT_EQ(+GameVars.Circuit, 15) << "round 4 of the random order, stored at index 3";
    record_.Round = 18;
    InitGameVars(&record_);
    SetupRound();
    EXPECT_EQ(+GameVars.Circuit, 17) << "round 18 of the random order, stored at index 17";
    // The ladder: every rung so far of the player's own team moves the rival on one.
    record_.GameType = RACE_LADDER;
    const struct {
        int32_t team;
        int8_t round;
        int16_t rival;
    } ladder[] = {{LadderTeams[0], 1, LadderRivals[1]},
                  {LadderTeams[5], 1, LadderRivals[0]},
                  {LadderTeams[5], 6, LadderRivals[6]},
                  {LadderTeams[5], 5, LadderRivals[4]},
                  {LadderTeams[12], 12, LadderRivals[11]}};
    for (const auto& c : ladder) {
        int32_t driver = 0;
        while (DriverRoster[driver].Team != c.team) ++driver;
        record_.Driver1 = static_cast<int8_t>(driver);
        record_.Round = static_cast<uint8_t>(c.round);
        record_.Session = SESSION_PRACTICE;
        InitGameVars(&record_);
        SetupRound();
        EXPECT_EQ(+GameVars.PlayerDriver[1], c.rival)
            << "team " << c.team << " round " << int(c.round);
        EXPECT_EQ(+GameVars.Session, SESSION_RACE);
        EXPECT_EQ(+record_.Session, SESSION_RACE);
        EXPECT_EQ(+GameVars.Rounds, 12);
    }
}

// The ladder's rungs in the order of its tables: the teams 12, 11, 10, 9, 8, 7, 4, 6, 5, 3, 2, 0,
// 1 and their rivals, drivers 34, 32, 27, 25, 21, 18, 11, 16, 13, 7, 4, 0, 2. The player's own
// team's rung is passed over, so the last rival is met only by a player whose team has a rung
// in the first twelve.
TEST_F(GameVarsTest, TheLaddersRivalsComeInTheOrderOfItsTables) {
    record_.GameType = RACE_LADDER;
    const auto rivalOf = [&](int32_t team, int8_t round) {
        int32_t driver = 0;
        while (driver < 35 && DriverRoster[driver].Team != team) ++driver;
        EXPECT_LT(driver, 35) << "a driver of team " << team;
        record_.Driver1 = static_cast<int8_t>(driver);
        record_.Round = static_cast<uint8_t>(round);
        InitGameVars(&record_);
        SetupRound();
        return +GameVars.PlayerDriver[1];
    };
    const struct {
        int32_t team;
        int16_t rivals[12];  // rounds 1 to 12
    } seasons[] = {
        {12, {32, 27, 25, 21, 18, 11, 16, 13, 7, 4, 0, 2}},  // the first rung's team
        {1, {34, 32, 27, 25, 21, 18, 11, 16, 13, 7, 4, 0}},   // the thirteenth's
        {4, {34, 32, 27, 25, 21, 18, 16, 13, 7, 4, 0, 2}},    // the seventh's
    };
    for (const auto& c : seasons) {
        for (int8_t round = 1; round <= 12; ++round) {
            EXPECT_EQ(rivalOf(c.team, round), c.rivals[round - 1])
                << "team " << c.team << " round " << int(round);
        }
    }
    // In the last round every team with one of the first twelve rungs meets driver 2.
    for (const int32_t team : {12, 11, 10, 9, 8, 7, 4, 6, 5, 3, 2, 0}) {
        EXPECT_EQ(rivalOf(team, 12), 2) << "team " << team;
    }
    // A record naming no driver of the roster (a damaged save) still meets a rival of the ladder
    // each round, and nothing past the roster is read for it.
    for (const int8_t bad : {int8_t{-1}, int8_t{35}, int8_t{100}}) {
        for (int8_t round = 1; round <= 12; ++round) {
            record_.Driver1 = bad;
            record_.Round = static_cast<uint8_t>(round);
            InitGameVars(&record_);
            SetupRound();
            EXPECT_NE(std::find(std::begin(LadderRivals), std::end(LadderRivals),
                                GameVars.PlayerDriver[1]),
                      std::end(LadderRivals))
                << "driver " << int(bad) << " round " << int(round);
        }
    }
}

TEST_F(GameVarsTest, ADemoTakesItsCircuitWeatherAndSoundFromTheGameGenerator) {
    record_.DemoMode = 1;
    record_.TwoPlayer = 1;
    record_.GameType = RACE_LADDER;
    record_.RandomSeed = 100;
    InitGameVars(&record_);
    // The three draws after the seed 100, in order: weather, sound, circuit.
    uint16_t seed = 100;
    uint16_t draws[3];
    for (uint16_t& d : draws) d = seed = static_cast<uint16_t>(seed * 37u + 9u);
    EXPECT_EQ(+GameVars.Weather, draws[0] % 10 >= 8 ? 1 : 0);
    EXPECT_EQ(+GameVars.Sound, (draws[1] & 1) + 1);
    EXPECT_EQ(+GameVars.Circuit, draws[2] % 17);
    EXPECT_EQ(+GameVars.RaceType, RACE_SINGLE);
    EXPECT_EQ(+GameVars.Session, SESSION_RACE);
    EXPECT_EQ(+GameVars.Players, 1);
    EXPECT_EQ(+GameVars.TwoMachines, 0);
    EXPECT_EQ(+GameVars.PlayerDriver[0], 34);
    EXPECT_EQ(+GameVars.PlayerDriver[1], -1);
    EXPECT_EQ(+GameVars.TimeLimit, 180000u);
}

// Over many demos the weather is wet two times in ten; the race audio is music or commentary about
// as often; every circuit but the bonus circuit comes up.
TEST_F(GameVarsTest, ADemoIsWetTwoTimesInTenOnAnyCircuitButTheBonus) {
    int32_t wet = 0, commentary = 0;
    bool circuits[18] = {};
    for (uint16_t seed = 0; seed < 1000; ++seed) {
        record_ = GameRecord{};
        record_.DemoMode = 1;
        record_.RandomSeed = seed;
        InitGameVars(&record_);
        wet += GameVars.Weather;
        commentary += GameVars.Sound == RACE_AUDIO_COMMENTARY;
        ASSERT_TRUE(GameVars.Sound == RACE_AUDIO_MUSIC || GameVars.Sound == RACE_AUDIO_COMMENTARY);
        ASSERT_GE(GameVars.Circuit, 0);
        ASSERT_LT(GameVars.Circuit, 17);
        circuits[GameVars.Circuit] = true;
    }
    EXPECT_GE(wet, 180);
    EXPECT_LE(wet, 220);
    EXPECT_GE(commentary, 400);
    EXPECT_LE(commentary, 600);
    for (int32_t c = 0; c < 17; ++c) EXPECT_TRUE(circuits[c]) << c;
}

}  // namespace
