// The race's sound per game step for a full field: the heard car's update (its revs, the three
// engine layers, the crowd, the two nearest opponents and their grid blips) with the default race
// bank, and the mixer's blocks that a step's worth of output needs (735 of its 1,024 frames at
// 30 steps a second). core_percent is the share of one core that this costs at 30 steps a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/headless/headless.h"
#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "host/sound.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "race/car.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/race_sound.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tools/default_sounds.h"
#include "tools/resource_set_writer.h"

namespace {

constexpr double STEP_SECONDS = 1.0 / 30.0;
constexpr uint32_t STEP_FRAMES = 735;  // 22,050 / 30

// The field strung out along a straight, every car moving; the player's car 0 in the middle.
void PlaceField() {
    InitDriverRoster();
    InitTeamRoster();
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        Car& car = Cars[i];
        car = Car{};
        car.Controller = i == 0 ? 0 : -1;
        car.PlayerSlot = i == 0 ? 0 : -1;
        car.Driver = static_cast<int16_t>(i);
        car.Body.Gear = 3;
        car.Body.Speed = 150 + i;
        car.Body.Position = {(i - 13) * 2048, i * 300, 0};
        car.Body.Velocity = {0, 150 * 128, 0};
        CarAIs[i] = CarAI{};
        CarAIs[i].Pedal = 1;
        SetGearTables(i);
    }
}

void BM_RaceSoundStep(benchmark::State& state) {
    const std::string root =
        (std::filesystem::temp_directory_path() /
         ("kestrel_race_sound_bench_" + std::to_string(static_cast<long>(getpid()))))
            .string();
    std::filesystem::create_directories(root);
    if (!tools::WriteResourceSet(root, tools::RACE_SOUND_SET, tools::RaceSoundEntries())) {
        state.SkipWithError("the race bank could not be written");
        return;
    }
    host::Settings settings;
    settings.dataRoot = root;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    if (!host::Start(settings)) {
        state.SkipWithError("the headless host did not start");
        return;
    }
    host::headless::SetManualSoundClock(true);
    std::vector<uint8_t> pool(8192 * 1024);
    InitMemoryPool(pool.data(), 8192);
    static GameRecord record{};
    record.InCarVolume = record.AmbientVolume = 100;
    record.EffectMode = SPEAKER_STEREO;
    GameVars = GameVarsBlock{};
    GameVars.Record = &record;
    Record = &record;
    GameVars.NumCars = MAX_CARS;
    GameVars.Session = SESSION_RACE;
    FrameStep = 2;
    PlaceField();
    CrowdCount = 1;
    CrowdNulls[0] = CrowdNull{0, 0, 40 * 128};
    InitRaceSound();
    if (SoundOn.load() == 0) {
        state.SkipWithError("the race bank did not load");
        host::Stop();
        return;
    }
    SetupCarSound();
    PlayerRaceRecords[0].Racing = 1;
    RaceClock = 10000;
    RaceSoundView = SoundView{};
    RaceSoundView.Eye = {0, -1280, 200};
    RaceSoundView.TrackEye = RaceSoundView.Eye;

    uint32_t pending = 0;  // output frames owed to the mixer
    double spent = 0;
    for (auto _ : state) {
        // The field moves on between steps (not timed).
        for (Car& car : Cars) car.Body.Position.y += 150;
        RaceClock += 33;
        pending += STEP_FRAMES;
        const bool mix = pending >= MIX_BLOCK_FRAMES;
        if (mix) {
            pending -= MIX_BLOCK_FRAMES;
            host::headless::AdvanceSound(MIX_BLOCK_FRAMES);  // a block of the output plays
        }
        const auto start = std::chrono::steady_clock::now();
        UpdateRaceSound(0, 1);
        if (mix) MixNextBlock();
        const std::chrono::duration<double> step = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(step.count());
        spent += step.count();
    }
    state.counters["core_percent"] =
        100.0 * spent / (static_cast<double>(state.iterations()) * STEP_SECONDS);
    StopSound();
    ShutdownSoundDriver();
    host::Stop();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
    GameVars = GameVarsBlock{};
    Record = nullptr;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_RaceSoundStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
