// The circuit table: reference-time scaling, the pole gap, the real-times tables and the rows.
#include "race/circuit_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "race/game_vars_block.h"

namespace {

class CircuitTableTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = GameVars; }
    void TearDown() override { GameVars = saved_; }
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
        uint16_t difficulty, weather;
        int32_t percent;
    } cases[] = {{0, 0, 110}, {1, 0, 105}, {2, 0, 100}, {0, 1, 121}, {1, 1, 115}, {2, 1, 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.weather);
        Select(0, c.difficulty, c.weather);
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

TEST_F(CircuitTableTest, AnIdPastTheTableLeavesTheRecordAsItWas) {
    Select(3, 2, 0);
    const CircuitRecord before = CurrentCircuit;
    for (const int16_t id : {int16_t{18}, int16_t{200}, int16_t{-1}}) {
        Select(id, 0, 1);
        EXPECT_EQ(std::memcmp(&before, &CurrentCircuit, sizeof before), 0) << id;
    }
}

TEST_F(CircuitTableTest, BonusCircuitTakesCircuitFivesTimesForItsPoleGap) {
    Select(5, 2, 0);
    const RealTimeRow* five = CurrentCircuit.RealTimes;
    const int32_t fastestOfFive = CurrentCircuit.PoleGap + 90982;
    Select(BONUS_CIRCUIT, 2, 0);
    EXPECT_EQ(CurrentCircuit.RealTimes, five);
    EXPECT_EQ(CurrentCircuit.PoleGap, fastestOfFive - 77589);
}

TEST_F(CircuitTableTest, RealTimesHoldTheTimedRowsOfEachCircuitWithThePoleNearTheReference) {
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        SCOPED_TRACE(id);
        const CircuitRow* row = CircuitTableRow(id);
        ASSERT_NE(row, nullptr);
        int32_t timed = 0;
        std::set<int> numbers;
        for (const RealTimeRow* r = row->RealTimes; r->Driver != REAL_TIMES_END; ++r) {
            ++timed;
            EXPECT_LT(r->Driver, 35);
            numbers.insert(r->CarNumber);
        }
        EXPECT_EQ(timed, id < 5 ? 26 : 24);
        EXPECT_EQ(static_cast<int32_t>(numbers.size()), timed) << "one row per car";
        GameVars.Circuit = static_cast<int16_t>(id);
        GameVars.Difficulty = 2;
        GameVars.Weather = 0;
        SelectCircuit();
        if (id != BONUS_CIRCUIT) {
            EXPECT_LE(CurrentCircuit.PoleGap, 0);
            EXPECT_GT(CurrentCircuit.PoleGap, -1000);
        }
        EXPECT_LE(std::strlen(row->Directory), 12u);
        for (const char* ch = row->Directory; *ch; ++ch) EXPECT_TRUE(*ch >= 'A' && *ch <= 'Z');
    }
    EXPECT_EQ(CircuitTableRow(18), nullptr);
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
    EXPECT_EQ(rows[26].Driver, REAL_TIMES_END);
}

TEST_F(CircuitTableTest, CircuitsFourTenAndTheBonusShareBackdropB) {
    std::set<std::string> directories;
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        const CircuitRow* row = CircuitTableRow(id);
        const bool shared = id == 4 || id == 10 || id == 17;
        EXPECT_EQ(row->BackdropLetter == 'B', shared) << id;
        directories.insert(row->Directory);
    }
    EXPECT_EQ(directories.size(), static_cast<size_t>(CIRCUIT_COUNT));
}

}  // namespace
