// The circuit table: reference-time scaling, the pole gap, the real-times tables and the rows.
#include "race/circuit_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "race/game_vars_block.h"
#include "race/rosters.h"

namespace {

// Checks the circuit table by two routes. Most tests go through Select, which writes the circuit,
// difficulty and weather into the global GameVars and has SelectCircuit fill the global
// CurrentCircuit; the others read the table's rows directly through CircuitTableRow. GameVars is
// saved before each test and put back after it, but CurrentCircuit is not, so a test has to select
// a circuit before it reads the record. Difficulty 2 with weather 0 gives the times at 100
// percent, so most tests use that pair.
class CircuitTableTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = GameVars; }
    void TearDown() override { GameVars = saved_; }
    // SelectCircuit takes no arguments, so the three globals must be set before the call.
    void Select(int16_t circuit, uint16_t difficulty, uint16_t weather) {
        GameVars.Circuit = circuit;
        GameVars.Difficulty = difficulty;
        GameVars.Weather = weather;
        SelectCircuit();
    }
    GameVarsBlock saved_;
};

TEST_F(CircuitTableTest, ReferenceTimesScaleByDifficultyAndWeather) {
    const struct {
        // The weather 1 figures are the dry ones times 1.1, cut to a whole percent: 105 gives 115,
        // not 115.5.
        uint16_t difficulty, weather;
        int32_t percent;
    } cases[] = {{0, 0, 110}, {1, 0, 105}, {2, 0, 100}, {0, 1, 121}, {1, 1, 115}, {2, 1, 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.weather);
        Select(0, c.difficulty, c.weather);
        // Multiplying before dividing keeps the precision, and the division drops the fraction: at
        // 105 percent the first split is 20485 * 105 / 100 = 21509, from 21509.25.
        EXPECT_EQ(CurrentCircuit.ReferenceLap, 80700 * c.percent / 100);
        EXPECT_EQ(CurrentCircuit.ReferenceSplit1, 20485 * c.percent / 100);
        EXPECT_EQ(CurrentCircuit.ReferenceSplit2, 60838 * c.percent / 100);
        // The pole gap is taken from the unscaled reference lap.
        EXPECT_EQ(CurrentCircuit.PoleGap, 80382 - 80700);
    }
}

TEST_F(CircuitTableTest, RowValuesReachTheRecord) {
    Select(15, 2, 0);
    const CircuitRecord& c = CurrentCircuit;
    EXPECT_EQ(c.Laps, 53);
    EXPECT_EQ(c.BackdropLetter, 'J');
    // Dome heights are held in the table in units of 16, and the upper one is raised by 12 units
    // first: -56 becomes -896, and 8 becomes 320.
    EXPECT_EQ(c.DomeLow, -56 * 16);
    EXPECT_EQ(c.DomeHigh, (8 + 12) * 16);
    EXPECT_EQ(c.SkyColour, 0xB8A070u);
    EXPECT_EQ(c.HorizonColour, 0x505040u);
    EXPECT_EQ(c.GridSide, 66);
    EXPECT_EQ(c.GridForward, -256);
    EXPECT_EQ(c.SkyNumber, 1);
    EXPECT_NE(c.Directory, nullptr);
    EXPECT_NE(c.CircuitName, nullptr);
    EXPECT_NE(c.EventName, nullptr);
}

// Every row of the table as the race reads it (hard and dry: the times unscaled).
TEST_F(CircuitTableTest, EveryRowHoldsItsCircuitsValues) {
    // The values are written as the table has them, before conversion: dome heights in units of 16
    // and colours as red, green and blue from 0 to 255.
    struct Row {
        int32_t laps, lap, split1, split2;
        char letter;
        int32_t domeLow, domeHigh;
        uint32_t sky[3], horizon[3];
        int32_t gridSide, gridForward, skyNumber;
    };
    // The index is the circuit id, so the order matters. A row left out at the end would be
    // zero-filled and fail the comparisons, and one too many would not compile.
    const Row rows[CIRCUIT_COUNT] = {
        {71, 80700, 20485, 60838, 'Z', -40, 24, {208, 160, 80}, {104, 128, 112}, 64, -256, 1},  // 0
        {72, 85709, 25408, 65779, 'Y', -48, 16, {64, 40, 32}, {160, 168, 152}, 0, 0, 1},  // 1
        {63, 91534, 27535, 60086, 'I', -40, 16, {240, 208, 208}, {128, 128, 80}, 128, 256, 1},  // 2
        {65, 86698, 24535, 59502, 'X', -48, 24, {240, 80, 80}, {128, 192, 128}, 96, -160, 1},  // 3
        {78, 81834, 22602, 48069, 'B', -64, 8, {160, 64, 0}, {255, 255, 223}, 128, -192, 1},  // 4
        {69, 90982, 24420, 53097, 'C', -56, 4, {112, 80, 80}, {248, 224, 173}, -64, -192, 0},  // 5
        {72, 80969, 25138, 58474, 'F', -48, 16, {240, 240, 208}, {128, 96, 64}, 0, 0, 0},  // 6
        {61, 93928, 33335, 71099, 'S', -48, 16, {176, 80, 32}, {168, 152, 104}, 0, 0, 0},  // 7
        {45, 113215, 24981, 85545, 'H', -32, 8, {96, 80, 80}, {248, 224, 173}, 0, -248, 0},  // 8
        {77, 77672, 36285, 56908, 'G', -64, 8, {160, 80, 0}, {164, 148, 148}, 0, -192, 0},  // 9
        {44, 119743, 35273, 73220, 'B', -48, 16, {160, 96, 32}, {88, 128, 128}, 0, -224, 0},  // 10
        {53, 93287, 24269, 54767, 'M', -64, 8, {112, 80, 80}, {248, 224, 173}, 0, 0, 1},  // 11
        {71, 83116, 35098, 61566, 'E', -64, 8, {128, 80, 64}, {160, 160, 160}, 128, -160, 1},  // 12
        {67, 86802, 33426, 72797, 'N', -48, 24, {80, 160, 192}, {144, 128, 96}, 0, -192, 0},  // 13
        {83, 74991, 17443, 35352, 'P', -50, 8, {160, 80, 64}, {96, 160, 160}, 0, -224, 1},  // 14
        {53, 109245, 45231, 84943, 'J', -56, 8, {184, 160, 112}, {80, 80, 64}, 66, -256, 1},  // 15
        {81, 77079, 25799, 49858, 'A', -56, 8, {208, 96, 32}, {240, 240, 240}, 40, -192, 1},  // 16
        {78, 77589, 17384, 49446, 'B', -40, 20, {64, 32, 48}, {32, 64, 32}, 0, -256, 1},  // 17
    };
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        SCOPED_TRACE(id);
        const Row& r = rows[id];
        Select(static_cast<int16_t>(id), 2, 0);
        const CircuitRecord& c = CurrentCircuit;
        EXPECT_EQ(c.Laps, r.laps);
        EXPECT_EQ(c.ReferenceLap, r.lap);
        EXPECT_EQ(c.ReferenceSplit1, r.split1);
        EXPECT_EQ(c.ReferenceSplit2, r.split2);
        EXPECT_EQ(c.BackdropLetter, r.letter);
        EXPECT_EQ(c.DomeLow, r.domeLow * 16);
        EXPECT_EQ(c.DomeHigh, (r.domeHigh + 12) * 16);
        // The three channels pack into one number with the first in the top byte: circuit 0's 208,
        // 160, 80 gives 0xD0A050.
        EXPECT_EQ(c.SkyColour, r.sky[0] << 16 | r.sky[1] << 8 | r.sky[2]);
        EXPECT_EQ(c.HorizonColour, r.horizon[0] << 16 | r.horizon[1] << 8 | r.horizon[2]);
        EXPECT_EQ(c.GridSide, r.gridSide);
        EXPECT_EQ(c.GridForward, r.gridForward);
        EXPECT_EQ(c.SkyNumber, r.skyNumber);
    }
}

TEST_F(CircuitTableTest, AnIdPastTheTableLeavesTheRecordAsItWas) {
    Select(3, 2, 0);
    const CircuitRecord before = CurrentCircuit;
    // The first id just past the last row, one far past it and a negative one.
    for (const int16_t id : {int16_t{18}, int16_t{200}, int16_t{-1}}) {
        // Difficulty 0 and weather 1 scale times by 121 percent, so a record refilled even in part
        // from these settings would differ from the copy.
        Select(id, 0, 1);
        EXPECT_EQ(std::memcmp(&before, &CurrentCircuit, sizeof before), 0) << id;
    }
}

TEST_F(CircuitTableTest, BonusCircuitTakesCircuitFivesTimesForItsPoleGap) {
    Select(5, 2, 0);
    const RealTimeRow* five = CurrentCircuit.RealTimes;
    // The gap is the fastest time less the reference lap, so adding circuit 5's reference of 90982
    // gives back its fastest time.
    const int32_t fastestOfFive = CurrentCircuit.PoleGap + 90982;
    Select(BONUS_CIRCUIT, 2, 0);
    EXPECT_EQ(CurrentCircuit.RealTimes, five);
    // 77589 is the bonus circuit's own reference lap, so the gap mixes one circuit's fastest time
    // with another's reference.
    EXPECT_EQ(CurrentCircuit.PoleGap, fastestOfFive - 77589);
}

TEST_F(CircuitTableTest, RealTimesHoldTheTimedRowsOfEachCircuitWithThePoleNearTheReference) {
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        SCOPED_TRACE(id);
        const CircuitRow* row = CircuitTableRow(id);
        // Stops the test here, since the row is dereferenced just below.
        ASSERT_NE(row, nullptr);
        int32_t timed = 0;
        std::set<int> numbers, drivers;
        // The list carries no length; a row whose Driver is REAL_TIMES_END closes it.
        for (const RealTimeRow* r = row->RealTimes; r->Driver != REAL_TIMES_END; ++r) {
            ++timed;
            EXPECT_LT(r->Driver, 35);
            numbers.insert(r->CarNumber);
            drivers.insert(r->Driver);
        }
        // A set drops repeats, so its size matches the row count only when no driver appears
        // twice.
        EXPECT_EQ(static_cast<int32_t>(drivers.size()), timed) << "one time per driver";
        EXPECT_EQ(timed, id < 5 ? 26 : 24);
        EXPECT_EQ(static_cast<int32_t>(numbers.size()), timed) << "one row per car";
        GameVars.Circuit = static_cast<int16_t>(id);
        GameVars.Difficulty = 2;
        GameVars.Weather = 0;
        SelectCircuit();
        // The bonus circuit is left out because its gap is large and positive: circuit 5's fastest
        // time lies above 89982, over 12000 more than 77589.
        if (id != BONUS_CIRCUIT) {
            EXPECT_LE(CurrentCircuit.PoleGap, 0);
            EXPECT_GT(CurrentCircuit.PoleGap, -1000);
        }
        EXPECT_LE(std::strlen(row->Directory), 12u);
        for (const char* ch = row->Directory; *ch; ++ch) EXPECT_TRUE(*ch >= 'A' && *ch <= 'Z');
    }
    EXPECT_EQ(CircuitTableRow(18), nullptr);
}

TEST_F(CircuitTableTest, EachRealTimeIsSetByTheDriverOfThatCarNumber) {
    // The roster must be filled before the loop looks up car numbers in it.
    InitDriverRoster();
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        for (const RealTimeRow* r = CircuitTableRow(id)->RealTimes; r->Driver != REAL_TIMES_END;
             ++r) {
            EXPECT_EQ(DriverRoster[r->Driver].CarNumber, r->CarNumber)
                << "circuit " << id << ", driver " << int{r->Driver};
        }
    }
}

TEST_F(CircuitTableTest, CircuitZerosTellingRows) {
    const RealTimeRow* rows = CircuitTableRow(0)->RealTimes;
    const RealTimeRow first[] = {{1, 0, 80382}, {2, 1, 80888}, {3, 18, 82325}, {4, 19, 82416}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rows[k].CarNumber, first[k].CarNumber);
        EXPECT_EQ(rows[k].Driver, first[k].Driver);
        EXPECT_EQ(uint32_t{rows[k].Time}, uint32_t{first[k].Time});
    }
    const RealTimeRow& last = rows[25];
    EXPECT_EQ(last.CarNumber, 30);
    EXPECT_EQ(last.Driver, 16);
    EXPECT_EQ(uint32_t{last.Time}, 82872u);
    // The end marker at index 26 follows the 26 timed rows, 0 to 25.
    EXPECT_EQ(rows[26].Driver, REAL_TIMES_END);
}

TEST_F(CircuitTableTest, CircuitsFourTenAndTheBonusShareBackdropB) {
    std::set<std::string> directories;
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        const CircuitRow* row = CircuitTableRow(id);
        const bool shared = id == 4 || id == 10 || id == 17;
        // Comparing two booleans checks both directions: these three circuits have the letter B
        // and no other circuit does.
        EXPECT_EQ(row->BackdropLetter == 'B', shared) << id;
        directories.insert(row->Directory);
    }
    // Circuits that share a backdrop letter still have directories of their own.
    EXPECT_EQ(directories.size(), static_cast<size_t>(CIRCUIT_COUNT));
}

}  // namespace
