// The sdl sound output: SDL's audio thread pulls the device output (into SDL's dummy driver, so
// the test needs no sound card and makes no noise), and through it the mixer's blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/sound.h"
#include "host/sound_internal.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

using std::chrono::milliseconds;

class SdlSoundTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host::Settings settings = testing_support::HeadlessSettings();
        settings.fastClock = false;  // threaded timers on the real clock
        testing_support::SoundTest::SetUp();
        RestartHost(settings);
        host::SetSoundOutput(host::SoundOutput::Sdl);
    }
};

// Waits up to 5 s for the output to have played `frames` frames.
bool WaitForFrames(uint64_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host::SoundFramesPlayed() < frames) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

TEST_F(SdlSoundTest, TheAudioThreadPlaysTheRing) {
    host::SoundDevice* device = nullptr;
    ASSERT_EQ(host::CreateSoundDevice(&device), host::SOUND_OK);
    device->SetCooperativeLevel(0, host::SOUND_COOP_EXCLUSIVE);
    host::SoundBufferDesc desc;
    desc.flags = host::SOUNDBUF_PRIMARY;
    host::SoundBuffer* primary = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), host::SOUND_OK);
    ASSERT_EQ(primary->SetFormat(host::PcmFormat(22050, 2, 16)), host::SOUND_OK);
    EXPECT_EQ(host::sdl::SoundDriverName(), "dummy");

    const host::WaveFormat format = host::PcmFormat(22050, 2, 16);
    desc.flags = 0;
    desc.bytes = 8192;
    desc.format = &format;
    host::SoundBuffer* ring = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &ring), host::SOUND_OK);
    void* first = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(ring->Lock(0, 0, &first, &bytes, nullptr, nullptr, host::SOUND_LOCK_ENTIRE_BUFFER),
              host::SOUND_OK);
    auto* frames = static_cast<int16_t*>(first);
    for (int i = 0; i < 2048; ++i) {
        frames[2 * i] = static_cast<int16_t>(i + 1);
        frames[2 * i + 1] = static_cast<int16_t>(-(i + 1));
    }
    ring->Unlock(first, bytes, nullptr, 0);
    host::CaptureSoundToMemory(true);
    ring->Play(host::SOUND_PLAY_LOOPING);
    ASSERT_TRUE(WaitForFrames(3000));
    uint32_t play = 0;
    ring->GetCurrentPosition(&play, nullptr);
    ring->Release();
    primary->Release();
    device->Release();
    EXPECT_EQ(host::sdl::SoundDriverName(), "");  // the last device closed the audio device

    // The capture holds what SDL took: silence until the ring played, then the ring in order.
    const host::CapturedSound captured = host::CapturedSoundCopy();
    size_t start = 0;
    while (start < captured.samples.size() && captured.samples[start] == 0) start += 2;
    ASSERT_LT(start + 2 * 2048, captured.samples.size());
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(captured.samples[start + 2 * i], i + 1) << i;
        ASSERT_EQ(captured.samples[start + 2 * i + 1], -(i + 1)) << i;
    }
}

TEST_F(SdlSoundTest, TheMixersBlocksReachTheAudioDevice) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    EXPECT_EQ(host::sdl::SoundDriverName(), "dummy");
    std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(22050, 50, 12000));
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_EQ(id, 0);
    host::CaptureSoundToMemory(true);
    StartSoundOutput();
    ASSERT_GE(PlaySample(id, 255, 15, 15, 256, PLAY_LOOP), 0);
    ASSERT_TRUE(WaitForFrames(8192));  // the 25 ms timer mixes on its own thread meanwhile
    StopSoundOutput();
    ShutdownSoundDriver();
    const host::CapturedSound captured = host::CapturedSoundCopy();
    int32_t peak = 0;
    for (const int16_t s : captured.samples) peak = std::max<int32_t>(peak, s);
    EXPECT_GT(peak, 10000);  // the tone, companded and back, near its own amplitude
    EXPECT_LT(peak, 13000);
}

}  // namespace
