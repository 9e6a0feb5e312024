// Opening the music device on a directory whose only track is a short good one followed by a
// tail of 16 to 128 MB of pages whose checksums are wrong: the track is refused (said once each
// time on standard error). The time should stay flat as the tail grows: the pages are read up to
// the first damaged one, and the decoder never searches the rest.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "host/cdaudio.h"
#include "host/headless/sound_controls.h"
#include "tools/ogg_vorbis_writer.h"
#include "tools/resource_set_writer.h"

namespace {

using bench_support::BenchRoot;

std::vector<uint8_t> ShortTrack() {
    constexpr uint32_t FRAMES = 11025;
    std::vector<int16_t> samples(2 * FRAMES);
    for (uint32_t i = 0; i < FRAMES; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(i * 0.06));
    return tools::EncodeOggVorbis(samples, 22050, 2, 0.2f);
}

// The good track followed by `bytes` of pages of 255 bytes each whose checksums are wrong.
std::vector<uint8_t> WithDamagedTail(const std::vector<uint8_t>& good, size_t bytes) {
    std::vector<uint8_t> file = good;
    for (uint32_t sequence = 1000; file.size() < good.size() + bytes; ++sequence) {
        std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
        for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(sequence >> (8 * i)));
        page.insert(page.end(), {0xde, 0xad, 0xbe, 0xef, 1, 255});
        page.resize(page.size() + 255, static_cast<uint8_t>(sequence));
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

void BM_OpenMusicWithADamagedTail(benchmark::State& state) {
    BenchRoot root;
    host::SetMusicDirectory("music");
    const size_t tail = static_cast<size_t>(state.range(0)) << 20;
    std::filesystem::create_directories(root.path + "/music");
    const std::vector<uint8_t> file = WithDamagedTail(ShortTrack(), tail);
    if (root.path.empty() || !tools::WriteBytes(root.path + "/music/track02.ogg", file)) {
        state.SkipWithError("cannot write the track");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::SendMusicCommand("open cdaudio alias cdmusic", nullptr, 0, 0));
        host::CloseMusicDevice();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_OpenMusicWithADamagedTail)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
