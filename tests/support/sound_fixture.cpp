// The sound tests' fixture and helpers.
#include "tests/support/sound_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <thread>

#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "platform/memory_pool.h"
#include "tests/support/support.h"

namespace testing_support {
namespace {

// Runs each sound test on a headless host whose sound output moves by hand, with a memory pool in
// a buffer the fixture owns. Each host start goes through RestartHost, which stops the old host
// and resets the sound first. The free functions wait for played frames, make a tone, and read WAV
// data back for comparison.
constexpr uint32_t SOUND_POOL_KB = 4096;

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

void SoundTest::SetUp() {
    RestartHost(HeadlessSettings());
    pool.assign(size_t{SOUND_POOL_KB} * 1024, 0);
    InitMemoryPool(pool.data(), SOUND_POOL_KB);
}

void SoundTest::TearDown() {
    host_.reset();
    host::ResetSound();
    // The pool is detached here because its buffer is a member and is freed with the fixture.
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

void SoundTest::RestartHost(const host::Settings& settings) {
    // The old host must go first: assigning over it would start the new host, then run the old
    // one's destructor, whose host::Stop would stop the new one.
    host_.reset();
    host::ResetSound();
    host_ = std::make_unique<HeadlessHost>(settings);
    host::headless::SetManualSoundClock(true);
}

void SoundTest::UseSdlOutput() {
    // Set before the restart so that SDL finds it when it opens audio; it stays set for the rest
    // of the process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::Settings settings = HeadlessSettings();
    settings.fastClock = false;
    RestartHost(settings);
    host::SetSoundOutput(host::SoundOutput::Sdl);
}

bool WaitForSoundFrames(uint64_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The count is tested before the deadline, so a target already reached, or 0, returns true
    // without sleeping.
    while (host::SoundFramesPlayed() < frames) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<int16_t> Tone(uint32_t n, double period, double amplitude) {
    std::vector<int16_t> out(n);
    // Period 4 at amplitude 1000 gives 0, 1000, 0, -1000. The amplitude must stay within 32767 to
    // fit a sample.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * i / period)));
    return out;
}

bool ReadWavFile(const std::string& path, WavFile& wav) {
    const std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Read32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot wrap.
        if (size > b.size() - body) return false;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            std::memcpy(&wav.format, b.data() + body, 16);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            wav.data.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                            b.begin() + static_cast<std::ptrdiff_t>(body + size));
            // The format chunk must come before the data chunk, or the file is refused.
            return haveFormat && wav.format.formatTag == host::WAVE_FORMAT_PCM;
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
        at = body + size + (size & 1);
    }
    return false;
}

// Index 3 reads bytes 6 and 7, low byte first; the caller keeps 2 * i + 1 inside data.
int16_t Sample16(const std::vector<uint8_t>& data, size_t i) {
    return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

}  // namespace testing_support
