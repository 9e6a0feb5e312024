// The sound tests' fixture: the host headless with the sound output on a clock moved by hand, a
// memory pool, and the device put back afterwards (a test of the driver shuts it down in its own
// TearDown first); tones and WAV files read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/settings.h"
#include "host/sound.h"
#include "tests/support/support.h"

namespace testing_support {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the host again with these settings (the sound output stays on the manual clock).
    void RestartHost(const host::Settings& settings);
    // The host on the real clock (threaded timers) with the output on the sdl back end's audio
    // device, SDL's dummy driver. The test installs the sdl back end first.
    void UseSdlOutput();

    std::vector<uint8_t> pool;

private:
    std::unique_ptr<HeadlessHost> host_;
};

// Waits for the output to have played `frames` frames: false after a minute of real time, far
// past any stall of a busy machine.
bool WaitForSoundFrames(uint64_t frames);

// n samples of a sine wave `period` samples long at `amplitude`.
std::vector<int16_t> Tone(uint32_t n, double period, double amplitude);

// A WAV file's format and data chunks; false when the file is missing or not a PCM WAV.
struct WavFile {
    host::WaveFormat format{};
    std::vector<uint8_t> data;
};
bool ReadWavFile(const std::string& path, WavFile& wav);

// The 16-bit sample at index i of little-endian data.
int16_t Sample16(const std::vector<uint8_t>& data, size_t i);

}  // namespace testing_support
