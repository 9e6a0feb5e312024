// The same bits in every build: a field of computer cars on a ring of racing lines, overtaking
// and one of them stopping in the pits, hashed every step.
#include <gtest/gtest.h>

#include <cstdint>

#include "race/computer_drivers.h"
#include "tests/support/driver_scenario.h"
#include "tests/support/line_fixture.h"
#include "tests/support/state_hash.h"
#include "tools/circuit_files_writer.h"

namespace {

using testing_support::Hash;

class ComputerDriversHash : public testing_support::DriverScenario {};

TEST_F(ComputerDriversHash, AFieldOnARingGivesTheSameBitsInEveryBuild) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(96, 40000, 550, 260))));
    startRunDistance = LapLength / 8;
    // Cars line up from section 90 back to 76, alternating between lanes 1 and 0, while skill
    // rises from 3400 to 4030. The quickest start last and have to pass the slower ones.
    for (int32_t k = 0; k < 8; ++k) AddCar(90 - 2 * k, k % 2 == 0 ? 1 : 0, 3400 + 90 * k);
    CarAIs[3].PitState = PIT_WANTED;
    CarAIs[3].PitTimer = 120;
    Hash hash;
    bool stood = false;
    int32_t overtakes = 0;
    uint8_t leader = 0;
    Step(3000, [&] {
        stood = stood || CarAIs[3].PitState == PIT_STANDING;
        // Counts changes of leader between one step and the next, so passes farther down the field
        // don't show here.
        if (RaceOrder[1]->CarIndex != leader) ++overtakes;
        leader = RaceOrder[1]->CarIndex;
        for (int32_t k = 0; k < count; ++k) {
            const CarAI& ai = CarAIs[k];
            hash.Add(ai.X);
            hash.Add(ai.Z);
            hash.Add(static_cast<int32_t>(ai.HeadingFine));
            hash.Add(ai.SpeedFine);
            hash.Add(ai.Distance);
            hash.Add(ai.Lateral);
            hash.Add(static_cast<int32_t>(ai.Laps));
            // Shifts bind tighter than |, so position sits in the low byte, mode from bit 8 and
            // pit state from bit 16.
            hash.Add(ai.Position | ai.Mode << 8 | ai.PitState << 16);
        }
    });
    // A hash alone can't tell what happened in the run; these checks make sure it covered a
    // completed stop and at least two lead changes.
    EXPECT_TRUE(stood);
    EXPECT_EQ(CarAIs[3].PitState, PIT_NONE);
    EXPECT_GT(overtakes, 1);
    EXPECT_EQ(hash.Value(), 0x34c44b514fe1eb9bull) << std::hex << hash.Value();
}

}  // namespace
