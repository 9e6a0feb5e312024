// The computer drivers: decisions, overtaking, pit stops and movement on the default circuits.
#include "race/computer_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "race/circuit_table.h"
#include "tests/support/driver_scenario.h"

namespace {

using testing_support::DriverScenario;

// How far a car lies outside its section's outer lanes (negative inside them).
int32_t Excess(const CarAI& ai) {
    const int32_t s = DriverScenario::SectionOf(ai.Node);
    if (ai.PitState >= PIT_LANE_IN || s < 0) return INT32_MIN;
    const LineSection& section = LineSections[s];
    return std::max(ai.Lateral - section.Lanes[0].TrackT, section.Lanes[2].TrackT - ai.Lateral);
}

class ComputerDrivers : public DriverScenario {};

TEST_F(ComputerDrivers, ASingleCarLapsOnItsLineInSteadyLaps) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(2, 1);
    int32_t steps = 0, lapStart = -1;
    std::vector<int32_t> laps;
    uint32_t lastLaps = car.Laps;
    Step(30 * 300, [&] {
        ++steps;
        EXPECT_TRUE(OnTarmac(car, 282)) << "step " << steps;
        if (car.Laps != lastLaps) {
            if (lapStart >= 0) laps.push_back(steps - lapStart);
            lapStart = steps;
            lastLaps = car.Laps;
        }
    });
    ASSERT_GE(laps.size(), 2u);
    // Flying laps take the same time to a step or two, near the circuit's reference lap.
    for (int32_t lap : laps) EXPECT_NEAR(lap, laps[0], 2);
    const int32_t reference = CircuitTableRow(0)->ReferenceLap * 30 / 1000;
    EXPECT_GT(laps[0], reference * 85 / 100);
    EXPECT_LT(laps[0], reference);
}

TEST_F(ComputerDrivers, AFasterCarOvertakesASlowerOneAndBothStayOnTheTrack) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    CarAI& slow = AddCar(12, 1, 3500);
    CarAI& fast = AddCar(10, 1, 4096);
    ASSERT_EQ(fast.Position, 2);
    int32_t passedAt = -1, steps = 0, offTrack = 0;
    const int32_t lap = CircuitTableRow(0)->ReferenceLap * 30 / 1000;
    Step(3 * lap, [&] {
        ++steps;
        if (passedAt < 0 && fast.Position == 1) passedAt = steps;
        offTrack += !OnTarmac(fast) + !OnTarmac(slow);
    });
    ASSERT_GE(passedAt, 0) << "no overtake in three laps";
    EXPECT_EQ(fast.Position, 1);
    EXPECT_EQ(offTrack, 0);
    EXPECT_TRUE(OnTarmac(fast, 282));
    EXPECT_TRUE(OnTarmac(slow, 282));
}

TEST_F(ComputerDrivers, NobodyOvertakesOnTheStartRun) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = INT32_MAX;
    CarAI& slow = AddCar(12, 1, 3500);
    CarAI& fast = AddCar(10, 1, 4096);
    int32_t closest = INT32_MAX;
    Step(2 * CircuitTableRow(0)->ReferenceLap * 30 / 1000, [&] {
        EXPECT_EQ(fast.Position, 2);
        closest = std::min(closest, (slow.Distance - fast.Distance + LapLength) % LapLength);
    });
    // It catches the slower car up and stays behind it.
    EXPECT_GT(closest, 0);
    EXPECT_LT(closest, 2560);
}

TEST_F(ComputerDrivers, ACarSentIntoThePitsStopsInItsBoxWaitsAndRejoins) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    CarAI& car = AddCar(SectionCount / 2, 1);
    car.PitBox = 5;
    car.PitState = PIT_WANTED;
    car.PitTimer = 150;
    const LineNode& box = PitBoxes[5];
    std::vector<int32_t> states{PIT_WANTED};
    int32_t standing = 0, steps = 0, rejoinedAt = -1;
    Step(2 * CircuitTableRow(0)->ReferenceLap * 30 / 1000, [&] {
        ++steps;
        if (car.PitState != states.back()) states.push_back(car.PitState);
        if (car.PitState == PIT_STANDING) {
            ++standing;
            EXPECT_EQ(car.Speed, 0);
            EXPECT_NEAR(car.X, box.X, 16);
            EXPECT_NEAR(car.Z, box.Z, 16);
        }
        if (rejoinedAt < 0 && car.PitState == PIT_NONE && states.size() > 1) rejoinedAt = steps;
        EXPECT_TRUE(OnTarmac(car, 282)) << "step " << steps;
    });
    const std::vector<int32_t> expected{PIT_WANTED,    PIT_LANE_IN,  PIT_TURNING_IN, PIT_STANDING,
                                        PIT_LEAVING,   PIT_LANE_OUT, PIT_NONE};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(standing, 150);
    EXPECT_EQ(car.Mode, AI_RACING);
    // Back on the racing lines from the pit exit, and lapping on.
    ASSERT_GE(rejoinedAt, 0);
    EXPECT_GE(SectionOf(car.Node), 0);
    EXPECT_GT(car.Speed, 100);
}

TEST_F(ComputerDrivers, ACarLeftOffItsLineTurnsBackAndRejoins) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    const LineNode& edge = LineSections[40].Lanes[0];
    // Spun off beyond lane 0, standing across the track.
    const int32_t x = edge.X + (edge.DirZ * 700 >> 12), z = edge.Z - (edge.DirX * 700 >> 12);
    CarAI& car = AddCarAt(x, z, (edge.Heading + 1200) & 0xFFF);
    ASSERT_GT(Excess(car), 500);
    car.Mode = AI_REJOIN;
    std::vector<int32_t> modes{AI_REJOIN};
    int32_t steps = 0, backAt = -1;
    Step(30 * 30, [&] {
        ++steps;
        if (car.Mode != modes.back()) modes.push_back(car.Mode);
        if (backAt < 0 && car.Mode == AI_RACING) backAt = steps;
    });
    const std::vector<int32_t> expected{AI_REJOIN, AI_TURNING, AI_RACING};
    EXPECT_EQ(modes, expected);
    // It came to rest and turned on the spot at 8 a step until it faced its node within 128
    // (about 690 to turn), then drove back onto the track.
    EXPECT_GE(backAt, 65);
    EXPECT_LE(backAt, 80);
    EXPECT_TRUE(OnTarmac(car, 0));
    EXPECT_GT(car.Speed, 100);
}

class FullField : public DriverScenario, public ::testing::WithParamInterface<int32_t> {};

// The grid of the race: two columns, a car every 8 m behind the start line.
TEST_P(FullField, TwentySixCarsLapEveryCircuitAndNoneEndsOffTheTrack) {
    const int32_t id = GetParam();
    ASSERT_TRUE(LoadCircuit(id));
    const int32_t spacing = LapLength / SectionCount;
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        const int32_t back = (6 + 8 * k) * 128;
        const int32_t at = SectionCount * spacing - back;
        AddCar(at / spacing, k % 2 == 0 ? 0 : 2, 4096 - 24 * k, (at % spacing) * 4096 / spacing);
    }
    std::vector<int32_t> lapsDone(MAX_CARS, -1), lapStart(MAX_CARS, -1);
    std::vector<uint32_t> lastLaps(MAX_CARS);
    for (int32_t k = 0; k < MAX_CARS; ++k) lastLaps[k] = CarAIs[k].Laps;
    int32_t steps = 0, best = INT32_MAX, worstOnLine = INT32_MIN, worst = INT32_MIN;
    const int32_t limit = 30 * 5 * CircuitTableRow(id)->ReferenceLap / 1000;
    bool all = false;
    while (!all && steps < limit) {
        Step(1);
        ++steps;
        all = true;
        for (int32_t k = 0; k < MAX_CARS; ++k) {
            const CarAI& car = CarAIs[k];
            worst = std::max(worst, Excess(car));
            if (car.Node->Cost == 0) worstOnLine = std::max(worstOnLine, Excess(car));
            if (car.Laps > lastLaps[k]) {
                if (lapStart[k] >= 0) best = std::min(best, steps - lapStart[k]);
                ++lapsDone[k];
                lapStart[k] = steps;
            }
            lastLaps[k] = car.Laps;
            all = all && lapsDone[k] >= 3;
        }
    }
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        EXPECT_GE(lapsDone[k], 3) << "car " << k << " is stuck";
        EXPECT_TRUE(OnTarmac(CarAIs[k], 282)) << "car " << k << " ends off the track";
        EXPECT_EQ(CarAIs[k].Mode, AI_RACING) << "car " << k;
    }
    std::printf("circuit %d: best lap %d ms, reference %d ms, widest %d on the line, %d off it\n",
                id, best * 1000 / 30, CircuitTableRow(id)->ReferenceLap, worstOnLine, worst);
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, FullField, ::testing::Range(0, 18));

}  // namespace
