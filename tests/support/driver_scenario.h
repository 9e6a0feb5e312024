// The computer drivers' scenario harness: a field of computer cars on a circuit's racing lines,
// driven by the drivers' own step without bodies, physics or graphics.
#pragma once

#include <cstdint>
#include <vector>

#include "race/computer_drivers.h"
#include "tests/support/data_root_pool.h"

namespace testing_support {

// The racing-line file of default circuit `id`, built once per test program.
const std::vector<uint8_t>& DefaultCircuitLines(int32_t id);

// A fixture with a pool, the lines of one circuit and the cars placed on them. Steps run
// UpdateComputerDrivers as the race step does after the start: every car's skill back to its
// own first, and StartRun cleared once a car has driven `startRunDistance`.
class DriverScenario : public DataRootPoolTest {
public:
    // How far a car lies beyond the outer lanes (lanes 0 and 2, from the section before its
    // node's to its node's), negative inside them; INT32_MIN in the pit lane.
    static int32_t BeyondLanes(const CarAI& ai);
    // Whether a car lies on the tarmac: within the outer lanes and the `margin` beyond them
    // (2.2 m to the tarmac's edge and 1 m of kerb by default; cars in the pit lane always are).
    static bool OnTarmac(const CarAI& ai, int32_t margin = 410);
    // The section a node belongs to (-1 for pit-lane nodes and boxes).
    static int32_t SectionOf(const LineNode* node);

protected:
    void SetUp() override;
    void TearDown() override;

    // Loads default circuit `id`'s lines (percent 100, 30 steps a second) and clears the field.
    bool LoadCircuit(int32_t id);
    // Loads lines built by a writer (the ring fixture, say) and clears the field.
    bool LoadLines(const std::vector<uint8_t>& file);

    // Puts the next car at `fraction` (4.12) of the way from section s's node of `lane` to the
    // next section's, heading along the line, with `skill` (4.12). The running order is sorted
    // again and the target speeds set, as the race reset does after the grid.
    CarAI& AddCar(int32_t section, int32_t lane, int32_t skill = 4096, int32_t fraction = 0);
    // Puts the next car at a point with a heading.
    CarAI& AddCarAt(int32_t x, int32_t z, int32_t heading, int32_t skill = 4096);

    // Runs steps of the drivers; `watch` is called after each one.
    void Step(int32_t steps);
    template <typename Watch>
    void Step(int32_t steps, Watch watch) {
        for (int32_t k = 0; k < steps; ++k) {
            StepOnce();
            watch();
        }
    }

    int32_t count = 0;
    int32_t startRunDistance = 0;  // LapLength / 4 unless a test sets it
    std::vector<int32_t> skill, driven;

private:
    CarAI& Enter(CarAI& ai, int32_t skill);
    void StepOnce();
};

}  // namespace testing_support
