// The grid frame of the race: the full field of 26 cars on a default circuit's grid, seen from
// behind the last car, drawn by the car drawing through the 3-D pipeline and rasterized into the
// 640 x 480 frame, which is then presented. One core; fps is frames per second of processor time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "host/host.h"
#include "tools/car_frames.h"
#include "tools/model_frames.h"

namespace {

void BM_GridFrame(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("kestrel-grid-bench-" + std::to_string(::getpid()));
    std::string error;
    if (!tools::WriteCarFramesData(data.string(), 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (tools::StartHeadlessHost(data.string().c_str())) {
        {
            tools::CarFrames frames;
            if (!frames.Load(0, error)) {
                state.SkipWithError(error.c_str());
            } else {
                const std::clock_t start = std::clock();
                for (auto _ : state) benchmark::DoNotOptimize(frames.DrawGrid().number);
                const double seconds =
                    static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
                state.counters["fps"] =
                    seconds > 0.0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
            }
        }
        host::Stop();
    } else {
        state.SkipWithError("the headless host did not start");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_GridFrame)->Unit(benchmark::kMillisecond);

}  // namespace
