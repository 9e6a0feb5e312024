// One frame of a default circuit's world: sky, backdrop dome, the far scenery and the scenery
// cells' parts and objects sorted by depth, and the racing-line aid, from a camera riding the
// racing line, averaged over a lap's worth of camera positions (one node after another), all on
// one core; and the same without the racing-line aid's ribbon.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/scenery.h"
#include "host/host.h"
#include "platform/polygon_backend.h"
#include "tools/default_circuits.h"
#include "tools/world_frames.h"

namespace {

// The default circuits written once into a directory of this run's own under the temporary
// folder, removed again when the program ends.
struct CircuitDir {
    std::string path;
    CircuitDir() {
        path = (std::filesystem::temp_directory_path() /
                ("kestrel_world_frame_bench_" + std::to_string(getpid())))
                   .string();
        std::vector<std::string> written;
        std::string error;
        if (!tools::WriteDefaultCircuits(path, written, error))
            std::fprintf(stderr, "world_frame_bench: %s\n", error.c_str());
    }
    ~CircuitDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& DataRoot() {
    static const CircuitDir dir;
    return dir.path;
}

void BM_WorldFrame(benchmark::State& state) {
    host::Settings settings;
    settings.dataRoot = DataRoot();
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    if (!host::Start(settings)) {
        state.SkipWithError("the headless host did not start");
        return;
    }
    const bool aid = state.range(1) != 0;
    {
        tools::WorldFrames frames;
        frames.Load(static_cast<int32_t>(state.range(0)), false);
        const int32_t lap = frames.LapNodes();
        int32_t k = 0;
        double parts = 0, objects = 0;
        for (auto _ : state) {
            frames.DrawWorld(frames.CameraAt(k), aid);
            PresentFrame(PRESENT_NORMAL);
            parts += SceneryDrawn.Parts;
            objects += SceneryDrawn.Objects;
            k = (k + 1) % lap;
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
        state.counters["parts"] = parts / n;
        state.counters["objects"] = objects / n;
    }
    host::Stop();
}
// Circuit 0 (a parkland circuit) and circuit 4 (the banded-sky street circuit), with the aid.
BENCHMARK(BM_WorldFrame)->Args({0, 1})->Args({4, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

}  // namespace
