// The physics step of a full field: 26 cars, each through the stepped car, on a walled road of
// straights and bends and on a default circuit; reported per car step.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "host/files.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"
#include "tools/track_writer.h"

namespace {

// Steps MAX_CARS cars once per benchmark iteration and reports the time per car step, first on a
// road built in memory and then on a circuit written to disk and loaded. Both benchmarks work
// through globals: the track sections, Cars and GameVars are filled before the timed loop, and the
// sections are cleared after it. Each iteration calls PhysicsFrameReset once, then StepCarWithFuel
// for each car. The first benchmark steers by a fixed pattern, whereas the second works its inputs
// out from the racing line.
std::vector<uint8_t> WindingRoad() {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    options.width = 2048;
    options.columns = 9;
    options.rows = 9;
    options.wallFirstColumn = options.wallLastColumn = options.wallFirstRow = true;
    builder.AddStraight(cursor, 8192, -300, options);
    // Switched off after the first straight, or each later piece would get a first-row wall too;
    // the last-row wall is likewise kept for the final straight.
    options.wallFirstRow = false;
    for (int i = 0; i < 4; ++i) {
        // The bends run -512, 512, -512, 512, so they cancel out over the road.
        builder.AddCurve(cursor, 6000, i % 2 ? 512 : -512, 0, options);
        builder.AddStraight(cursor, 4096, 0, options);
    }
    options.wallLastRow = true;
    builder.AddStraight(cursor, 8192, 0, options);
    return builder.Build();
}

void BM_FieldStep(benchmark::State& state) {
    std::vector<uint8_t> bytes = WindingRoad();
    InstallTrackSections(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BuildSectionBounds();
    PhysicsInitRace();
    MaxSectionHeightGap = 10000;
    InitDriverRoster();
    InitTeamRoster();
    FrameStep = 2;
    // This wipes the whole block, so the race settings have to follow it.
    GameVars = GameVarsBlock{};
    GameVars.FuelLoad = 1;
    GameVars.Session = SESSION_RACE;
    GameVars.RaceDistance = 1000000;
    GameVars.Players = 1;
    for (int i = 0; i < MAX_CARS; ++i) {
        Car& car = Cars[i];
        car = Car{};
        car.Controller = 0;
        car.PlayerSlot = 0;
        car.Driver = static_cast<int16_t>(i % DRIVER_COUNT);
        car.Fuel = 50 * 65536;
        InitCarHandling(i);
        // The 26 cars stand three abreast at 1, 3 and 5 in rows 0 to 8, which fits the nine
        // columns and nine rows of the road. The pose takes the car's handling, so InitCarHandling
        // comes first.
        SetCarBodyPoseFull(car.Body, car.Handling, &TrackSections.Sections[0], 1 + (i % 3) * 2,
                           i / 3, 0);
        car.Body.Grip = 4096;
        car.Body.Gear = 2;
    }
    int64_t steps = 0;
    uint32_t tick = 0;
    for (auto _ : state) {
        PhysicsFrameReset();
        ++tick;
        for (int i = 0; i < MAX_CARS; ++i) {
            CarBody& body = Cars[i].Body;
            // A gentle weave at part throttle, restarted from the grid now and then.
            const int32_t steering = ((tick + static_cast<uint32_t>(i) * 7) % 60 < 30) ? 600 : -600;
            // The 7-tick offset per car spreads the weave: at tick 1 car 0 has 1 and steers 600,
            // while car 5 has 36 and steers -600.
            StepCarWithFuel(i, body, steering, 2500, 0);
        }
        steps += MAX_CARS;
        if (tick % 600 == 0)
            for (int i = 0; i < MAX_CARS; ++i)
                SetCarBodyPoseFull(Cars[i].Body, Cars[i].Handling, &TrackSections.Sections[0],
                                   1 + (i % 3) * 2, i / 3, 0);
    }
    state.SetItemsProcessed(steps);
    // The rate is inverted, giving seconds per car step: 26 car steps in 52 microseconds read as 2
    // microseconds. The restarts are timed too, one for every 600 x 26 = 15,600 car steps.
    state.counters["per car step"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ClearTrackSections();
}
BENCHMARK(BM_FieldStep);

// The same on a default circuit: the 26 cars placed on its grid for a race and driven off it, each
// steered by a simple controller toward the racing line a little ahead and held under the line's
// speed (worked out every fourth step), the whole field restarted from the grid now and then.
void BM_FieldStepOnADefaultCircuit(benchmark::State& state) {
    // mkdtemp fills in the X's in place, so this must be a writable array, and `dir` points into
    // it.
    char pattern[] = "/tmp/kestrel-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::vector<uint8_t> pool(size_t{4096} * 1024, 0);
    host::SetDataRoot(dir);
    InitMemoryPool(pool.data(), 4096);
    FrameStep = 2;
    GameVars = GameVarsBlock{};
    GameVars.Circuit = 0;
    GameVars.Difficulty = 2;
    tools::BuiltCircuit circuit;
    std::string error;
    std::vector<std::string> written;
    if (!tools::BuildCircuit(tools::DefaultCircuitDesign(0), CircuitTableRow(0)->Directory, circuit,
                             error) ||
        !tools::WriteCircuit(dir, circuit, written, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LoadWorld();
    GameRecord record{};
    record.RandomSeed = 1;
    // The global points at a local, so it is set back to null before the function ends.
    Record = &record;
    InitDriverRoster();
    InitTeamRoster();
    PhysicsInitRace();
    MaxSectionHeightGap = 10000;  // as the human car control sets it
    GameVars.Players = 1;
    GameVars.PlayerDriver[0] = 0;
    GameVars.PlayerDriver[1] = -1;
    GameVars.Fuel[0] = 100;
    GameVars.FuelLoad = 1;
    GameVars.RaceDistance = 1000000;
    GameVars.Session = SESSION_RACE;
    // Equal times for the whole field, entered in car order.
    for (int32_t j = 0; j < MAX_CARS; ++j) QualifyingOrder[j] = {80000u, uint16_t(j)};
    GameVars.QualifyCount = MAX_CARS;
    // Clears the driver state along with the cars, so that a restart carries nothing over from the
    // laps before.
    auto grid = [] {
        for (int i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            CarAIs[i] = CarAI{};
        }
        PlaceCarsOnGrid();
    };
    grid();
    uint32_t position[MAX_CARS] = {};
    int32_t steering[MAX_CARS] = {}, throttle[MAX_CARS] = {};
    int64_t steps = 0;
    uint32_t tick = 0;
    for (auto _ : state) {
        PhysicsFrameReset();
        ++tick;
        for (int i = 0; i < MAX_CARS; ++i) {
            CarBody& body = Cars[i].Body;
            // Staggered by car number, so 6 or 7 of the 26 cars are worked out on each tick rather
            // than the whole field on every fourth. In between, a car keeps its last steering and
            // throttle.
            if ((tick + static_cast<uint32_t>(i)) % 4 == 0) {
                position[i] = FindTrackPosition(body.Position.x, body.Position.y,
                                                static_cast<int32_t>(position[i] >> 12), position[i]);
                // The section number sits above the low 12 bits of the position. The modulo wraps
                // the aim past the end of the lap: with 100 sections, 98 + 3 gives section 1.
                const LineSection& ahead =
                    LineSections[((position[i] >> 12) + 3) % static_cast<uint32_t>(FileSectionCount)];
                const LineNode& aim = ahead.Lanes[1];
                const int32_t heading =
                    FixedAtan2(aim.X - body.Position.x, -(aim.Z - body.Position.y));
                const int32_t own =
                    1024 - FixedAtan2(-body.Rotation[1][2], body.Rotation[0][2]);
                // Wraps the difference into -2048..2047, the shorter way round a 4096-unit circle:
                // own 100 and heading 4000 give 196, not -3900. Times 8 that is 1568, which the
                // clamp below cuts to 1500.
                const int32_t turn = ModNonNeg(own - heading + 2048, 4096) - 2048;
                steering[i] = std::clamp(turn * 8, -1500, 1500);
                // On or off at 80 percent of the line's speed: for a line speed of 1000 the
                // throttle is 2500 below 800 and 0 from there up.
                throttle[i] = body.Speed < aim.Speed * 8 / 10 ? 2500 : 0;
            }
            StepCarWithFuel(i, body, steering[i], throttle[i], 0);
        }
        steps += MAX_CARS;
        if (tick % 600 == 0) grid();
    }
    state.SetItemsProcessed(steps);
    state.counters["per car step"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Record = nullptr;
    ClearComputerLines();
    ClearTrackSections();
    // Detaches the pool while the vector behind it still exists.
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
    host::SetDataRoot(".");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FieldStepOnADefaultCircuit);

}  // namespace
