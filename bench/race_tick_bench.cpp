// The race's logic step: a Grand Prix race of 26 computer cars on a default circuit, timed one
// RaceLogicTick at a time over the first minutes of the race (median and 99th percentile, in
// microseconds of one core).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "host/files.h"
#include "host/host.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "race/car_physics.h"
#include "race/circuit_table.h"
#include "race/rosters.h"
#include "race/world_file.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace {

constexpr int32_t CIRCUIT = 0;
// At 30 steps a second, 9000 steps are 300 seconds.
constexpr int32_t STEPS = 9000;  // five minutes of racing

// Drops the debug text, so no printing falls inside a timed tick.
void Quiet(const char*, void*) {}

// Each iteration sets the race up afresh from the same record, then runs STEPS ticks. The
// single-tick samples of all iterations go into one list, from which the counters are taken after
// the loop.
void BM_RaceLogicTick(benchmark::State& state) {
    // The process id keeps two runs at the same time out of each other's directory.
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("kestrel-race-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::string error;
    tools::BuiltCircuit circuit;
    const CircuitRow* row = CircuitTableRow(CIRCUIT);
    // The null test comes first because the build reads row->Directory.
    if (row == nullptr || !tools::BuildCircuit(tools::DefaultCircuitDesign(CIRCUIT), row->Directory,
                                               circuit, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::string> written;
    if (!tools::WriteCircuit(data.string(), circuit, written, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    host::SetDataRoot(data.string());
    host::SetDebugSink(Quiet, nullptr);
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    // 4096 * 1024 bytes, 4 MB. The pool works in this vector's memory, so the vector has to
    // outlive its use.
    std::vector<uint8_t> pool(size_t{4096} * 1024);
    InitMemoryPool(pool.data(), 4096);
    FrameStep = 2;

    GameRecord record{};
    record.Track = CIRCUIT;
    record.Difficulty = 2;
    record.Laps = 100;
    record.Fuel[0] = record.Fuel[1] = 100;
    record.Driver1 = 0;
    record.Driver2 = -1;
    record.Session = 2;
    record.RandomSeed = 777;
    Record = &record;

    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        InitGameVars(&record);
        PhysicsResetRace();
        PhysicsInitRace();
        InitDriverRoster();
        InitTeamRoster();
        LoadWorld();
        // Leaves by break, not return, so that the globals are still put back below; micros may
        // then be empty.
        if (!FinishTrackLoad()) {
            state.SkipWithError("the circuit did not load");
            break;
        }
        InitSessionTiming();
        ResetRaceState();
        GameVars.RaceExit = RACE_EXIT_NONE;
        GameVars.StartTime = START_TIME_MS;
        InitTaskPool();
        ClearTaskList();
        state.ResumeTiming();
        for (int32_t step = 0; step < STEPS; ++step) {
            // The clock brackets the tick alone: growth of micros counts towards the iteration's
            // time but not towards a sample.
            const auto start = std::chrono::steady_clock::now();
            RaceLogicTick();
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        state.PauseTiming();
        // Starts the pool over on the same memory before the next iteration loads the world again.
        InitMemoryPool(pool.data(), 4096);
        state.ResumeTiming();
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
        // Multiplies before dividing, since 99 / 100 is 0 in integers: 27,000 samples give index
        // 26,730.
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    // Record points at a local, so it is cleared before the function returns.
    Record = nullptr;
    host::SetDebugSink(nullptr, nullptr);
    host::SetDataRoot(".");
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
// Three iterations give 27,000 samples. The time reported is for a whole iteration: 900 ms would
// mean about 100 microseconds a tick.
BENCHMARK(BM_RaceLogicTick)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
