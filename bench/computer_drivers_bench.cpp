// One step of the computer drivers for a full field of 26 cars lapping a default circuit:
// decisions, node advance, the cars ahead and behind, speeds, distances, order and movement.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_pool.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace {

// Times UpdateComputerDrivers on a full field, with the circuit built in memory and its racing
// lines taken straight from the built resource. The lines are loaded into a pool owned by this
// function, the cars are strung out along them and entered in both order tables, and 600 untimed
// steps get the field moving. The pool is detached before its vector is destroyed.
void BM_ComputerDriversStep(benchmark::State& state) {
    tools::BuiltCircuit circuit;
    std::string error;
    const CircuitRow* row = CircuitTableRow(0);
    if (!tools::BuildCircuit(tools::DefaultCircuitDesign(0), row->Directory, circuit, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string name = std::string(row->Directory) + ".AI";
    std::vector<uint8_t> lines;
    for (const auto& entry : circuit.resource)
        if (entry.name == name) lines = entry.bytes;
    std::vector<uint8_t> pool(4096 * 1024);
    InitMemoryPool(pool.data(), 4096);
    if (!LoadComputerLines(lines.data(), static_cast<uint32_t>(lines.size()), 100, 30)) {
        state.SkipWithError("the racing lines did not load");
        return;
    }
    std::memset(CarAIs, 0, sizeof CarAIs);
    RunningOrderCount = MAX_CARS;
    ResetComputerLines();
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        CarAI& ai = CarAIs[k];
        // Car k starts k sections behind car 0, even cars in lane 0 and odd ones in lane 2. Car 25
        // uses SectionCount - 27, so the circuit needs at least 27 sections.
        const LineNode& at = LineSections[SectionCount - 2 - k].Lanes[k % 2 == 0 ? 0 : 2];
        PlaceCarOnTrack(ai, at.X, at.Z, at.Heading);
        ai.Computer = 1;
        ai.Mode = AI_RACING;
        ai.Skill = static_cast<int16_t>(4096 - 24 * k);
        ai.SideWidth = 384;
        ai.FollowGap = 640;
        ai.PitBox = static_cast<uint32_t>(k / 2);
        // Both tables are filled from index 1, so car 0 is entry 1 and car 25 is entry 26.
        TrackOrder[k + 1] = RaceOrder[k + 1] = &ai;
    }
    // Run the start, then time the racing field.
    for (int32_t k = 0; k < 30 * 20; ++k) UpdateComputerDrivers();
    for (CarAI& ai : CarAIs) ai.StartRun = 0;
    for (auto _ : state) {
        // Skills are put back before each step, from 4096 for car 0 down to 3496 for car 25, so
        // every iteration starts with the same spread.
        for (int32_t k = 0; k < MAX_CARS; ++k)
            CarAIs[k].Skill = static_cast<int16_t>(4096 - 24 * k);
        UpdateComputerDrivers();
        benchmark::DoNotOptimize(CarAIs[0].X);
    }
    ClearComputerLines();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}
BENCHMARK(BM_ComputerDriversStep)->Unit(benchmark::kMicrosecond);

}  // namespace
