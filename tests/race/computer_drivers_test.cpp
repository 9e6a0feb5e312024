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
    // On the racing line the cars hold the lanes; off it, round the tightest corners, the
    // outer lanes are run wide.
    EXPECT_LT(worstOnLine, 128);
    std::printf("circuit %d: best lap %d ms, reference %d ms, widest %d on the line, %d off it\n",
                id, best * 1000 / 30, CircuitTableRow(id)->ReferenceLap, worstOnLine, worst);
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, FullField, ::testing::Range(0, 18));

}  // namespace
