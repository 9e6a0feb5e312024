// The end of a displayed frame in the host: presenting a world frame (kept in the ring of recent
// frames) and dumping it as a PNG file, as --dump-frames does for every presented frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/display_frames.h"
#include "host/headless/display_controls.h"
#include "host/host.h"
#include "tools/default_circuits.h"
#include "tools/world_frames.h"

namespace {

// A directory of this run's own under the temporary folder, removed when the program ends.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        path = (std::filesystem::temp_directory_path() /
                ("kestrel_present_frame_bench_" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(path);
        std::vector<std::string> written;
        std::string error;
        if (!tools::WriteDefaultCircuits(path, written, error))
            std::fprintf(stderr, "present_frame_bench: %s\n", error.c_str());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const ScratchDir& Scratch() {
    static const ScratchDir dir;
    return dir;
}

// A frame of circuit 0 from its racing line, as the race shows it: the pixels both benchmarks
// work on (a world frame compresses as a dumped race does, unlike a flat test pattern).
const host::DisplayFrame& WorldFrame() {
    static const host::DisplayFrame frame = [] {
        host::Settings settings;
        settings.dataRoot = Scratch().path;
        settings.backend = host::Backend::Headless;
        settings.backendChosen = true;
        settings.fastClock = true;
        host::DisplayFrame shown;
        if (host::Start(settings)) {
            {
                tools::WorldFrames frames;
                frames.Load(0, false);
                shown = frames.Draw(frames.CameraAt(frames.LapNodes() / 3));
            }
            host::Stop();
        }
        return shown;
    }();
    return frame;
}

bool StartHost(benchmark::State& state) {
    host::Settings settings;
    settings.dataRoot = Scratch().path;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    if (host::Start(settings)) return true;
    state.SkipWithError("the headless host did not start");
    return false;
}

// The card's front buffer as PresentDisplayFrame receives it: the frame's rows at the card's
// pitch, 16-bit pixels.
std::vector<uint8_t> FrontBuffer(const host::DisplayFrame& frame, int32_t pitch) {
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint16_t p = frame.pixels[static_cast<size_t>(y) * frame.width + x];
            bytes[static_cast<size_t>(y) * pitch + 2 * x] = static_cast<uint8_t>(p);
            bytes[static_cast<size_t>(y) * pitch + 2 * x + 1] = static_cast<uint8_t>(p >> 8);
        }
    return bytes;
}

void BM_PresentFrame(benchmark::State& state) {
    const host::DisplayFrame& world = WorldFrame();
    if (world.pixels.empty()) {
        state.SkipWithError("no world frame");
        return;
    }
    if (!StartHost(state)) return;
    const int32_t pitch = static_cast<int32_t>(world.width * 2);
    const std::vector<uint8_t> front = FrontBuffer(world, pitch);
    host::FrameView view;
    view.pixels = front.data();
    view.pitch = pitch;
    view.width = world.width;
    view.height = world.height;
    view.format = world.format;
    for (auto _ : state) {
        host::PresentDisplayFrame(view);
        benchmark::DoNotOptimize(host::RecentFrame(0));
    }
    host::ClearRecentFrames();
    host::Stop();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

void BM_DumpFrame(benchmark::State& state) {
    const host::DisplayFrame& world = WorldFrame();
    if (world.pixels.empty()) {
        state.SkipWithError("no world frame");
        return;
    }
    const std::string path = Scratch().path + "/frame.png";
    double bytes = 0;
    for (auto _ : state) {
        if (!host::WriteFramePng(world, path)) {
            state.SkipWithError("the frame was not written");
            return;
        }
        bytes = static_cast<double>(std::filesystem::file_size(path));
    }
    state.counters["file_KB"] = bytes / 1024.0;
}
BENCHMARK(BM_DumpFrame)->Unit(benchmark::kMillisecond);

}  // namespace
