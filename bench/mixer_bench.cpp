// The mixer's pass with eight playing channels at 22,050 Hz stereo: its time per block, and as
// core_percent the share of one core that real-time playback costs (a block every 46.4 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "host/sound.h"
#include "platform/memory_pool.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "tools/wave_writer.h"

namespace {

std::vector<int16_t> Tone(uint32_t n, double period) {
    std::vector<int16_t> out(n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] =
            static_cast<int16_t>(std::lround(9000.0 * std::sin(6.283185307179586 * i / period)));
    return out;
}

void BM_MixNextBlock(benchmark::State& state) {
    host::Settings settings;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    if (!host::Start(settings)) {
        state.SkipWithError("the headless host did not start");
        return;
    }
    host::headless::SetManualSoundClock(true);
    std::vector<uint8_t> pool(4096 * 1024);
    InitMemoryPool(pool.data(), 4096);
    if (InitSoundDriver(0, SPEAKER_STEREO, 22050) != 0) {
        state.SkipWithError("the sound driver did not start");
        host::Stop();
        return;
    }
    StartSoundOutput();
    // Eight looping sounds across the speakers, at and off their own rate (like engines).
    const int32_t pitches[8] = {256, 300, 200, 512, 256, 384, 256, 140};
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> wave = tools::WaveImage(Tone(44100, 20.0 + 7 * i));
        uint8_t* image = wave.data();
        const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
        PlaySample(id, 220, i * 4, 15, pitches[i], PLAY_LOOP);
    }
    double mixing = 0;  // seconds spent in the passes
    for (auto _ : state) {
        host::headless::AdvanceSound(MIX_BLOCK_FRAMES);  // one block of the output plays
        const auto start = std::chrono::steady_clock::now();
        MixNextBlock();
        const std::chrono::duration<double> pass = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(pass.count());
        mixing += pass.count();
    }
    const double blockSeconds = static_cast<double>(MIX_BLOCK_FRAMES) / 22050.0;
    state.counters["core_percent"] =
        100.0 * mixing / (static_cast<double>(state.iterations()) * blockSeconds);
    ShutdownSoundDriver();
    host::Stop();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}
BENCHMARK(BM_MixNextBlock)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
