// The qualifying list of a meeting whose real-times table fills the field: the players' rows
// always find their place at the end of the 26.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/game_record.h"
#include "race/circuit_table.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"

namespace {

// Drivers 0 to 29, one row each, the later the slower; drivers 33 and 34 drive cars of their
// own, so that no row of the table is theirs.
std::vector<RealTimeRow> FullTable() {
    std::vector<RealTimeRow> rows;
    for (uint8_t d = 0; d < 30; ++d) rows.push_back({0, d, 90000u + 100u * d});
    rows.push_back({0, REAL_TIMES_END, 0});
    return rows;
}

class FullMeeting : public ::testing::Test {
protected:
    void SetUp() override {
        InitDriverRoster();
        InitTeamRoster();
        GameVars = GameVarsBlock{};
        GameVars.Record = &record_;
        GameVars.Difficulty = 2;  // the real times as they stand, less the pole gap
        record_ = GameRecord{};
        record_.RandomSeed = 1;
        Record = &record_;
        CurrentCircuit = CircuitRecord{};
        table_ = FullTable();
        CurrentCircuit.RealTimes = table_.data();
        CurrentCircuit.PoleGap = 0;
        CurrentCircuit.ReferenceLap = 90000;
        ClearFinishOrder();
    }
    void TearDown() override { Record = nullptr; }

    GameRecord record_{};
    std::vector<RealTimeRow> table_;
};

TEST_F(FullMeeting, ThePlayersRowsAreKeptAtTheEndOfAFullField) {
    ASSERT_NE(DriverRoster[33].CarNumber, DriverRoster[34].CarNumber);
    struct Case {
        const char* what;
        int16_t player1, player2;
        uint16_t raceType;
        int32_t computerRows;
        std::vector<int32_t> last;  // the drivers of the rows after the computer rows
    };
    const Case cases[] = {
        {"nobody", -1, -1, RACE_SINGLE, 26, {}},
        {"one player", 33, -1, RACE_SINGLE, 25, {33}},
        {"two players", 33, 34, RACE_SINGLE, 24, {34, 33}},
        {"a ladder whose rival has no row", 33, 34, RACE_LADDER, 24, {34, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameVars.RaceType = c.raceType;
        GameVars.PlayerDriver[0] = c.player1;
        GameVars.PlayerDriver[1] = c.player2;
        QualifyingTimesSetup();
        ASSERT_EQ(+GameVars.QualifyCount, MAX_CARS);
        for (int32_t i = 0; i < c.computerRows; ++i) {
            EXPECT_EQ(QualifyingOrder[i].Driver, i) << i;
            EXPECT_EQ(QualifyingOrder[i].Time, 90000u + 100u * static_cast<uint32_t>(i)) << i;
        }
        for (size_t k = 0; k < c.last.size(); ++k) {
            const QualifyingRow& row = QualifyingOrder[c.computerRows + static_cast<int32_t>(k)];
            EXPECT_EQ(row.Driver, c.last[k]) << k;
            EXPECT_EQ(row.Time, NO_LAP_TIME) << k;
        }
    }
}

}  // namespace
