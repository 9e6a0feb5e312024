// The physics step of a full field: 26 cars, each through the stepped car, on a walled road of
// straights and bends; reported per car step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/game_vars_service.h"
#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/rosters.h"
#include "race/track_sections.h"
#include "tools/track_writer.h"

namespace {

std::vector<uint8_t> WindingRoad() {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    options.width = 2048;
    options.columns = 9;
    options.rows = 9;
    options.wallFirstColumn = options.wallLastColumn = options.wallFirstRow = true;
    builder.AddStraight(cursor, 8192, -300, options);
    options.wallFirstRow = false;
    for (int i = 0; i < 4; ++i) {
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
            StepCarWithFuel(i, body, steering, 2500, 0);
        }
        steps += MAX_CARS;
        if (tick % 600 == 0)
            for (int i = 0; i < MAX_CARS; ++i)
                SetCarBodyPoseFull(Cars[i].Body, Cars[i].Handling, &TrackSections.Sections[0],
                                   1 + (i % 3) * 2, i / 3, 0);
    }
    state.SetItemsProcessed(steps);
    state.counters["per car step"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ClearTrackSections();
}
BENCHMARK(BM_FieldStep);

}  // namespace
