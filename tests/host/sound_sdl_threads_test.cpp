// The sdl sound output: SDL's audio thread pulls the device output (into SDL's dummy driver, so
// the test needs no sound card and makes no noise).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "host/sdl/sdl_install.h"
#include "host/sound.h"
#include "host/sound_internal.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/support.h"

namespace {

// A sound device with its primary buffer in 22,050 Hz 16-bit stereo, the audio device open.
void OpenPrimary(host::SoundDevice*& device, host::SoundBuffer*& primary) {
    ASSERT_EQ(host::CreateSoundDevice(&device), host::SOUND_OK);
    device->SetCooperativeLevel(0, host::SOUND_COOP_EXCLUSIVE);
    host::SoundBufferDesc desc;
    desc.flags = host::SOUNDBUF_PRIMARY;
    ASSERT_EQ(device->CreateSoundBuffer(desc, &primary), host::SOUND_OK);
    ASSERT_EQ(primary->SetFormat(host::PcmFormat(22050, 2, 16)), host::SOUND_OK);
}

class SdlSoundTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        host::InstallSdlBackend();
        UseSdlOutput();
    }
};

TEST_F(SdlSoundTest, TheAudioThreadPlaysTheRing) {
    host::SoundDevice* device = nullptr;
    host::SoundBuffer* primary = nullptr;
    OpenPrimary(device, primary);
    if (HasFatalFailure()) return;
    EXPECT_EQ(host::sdl::SoundDriverName(), "dummy");

    const host::WaveFormat format = host::PcmFormat(22050, 2, 16);
    host::SoundBufferDesc desc;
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
    ASSERT_TRUE(testing_support::WaitForSoundFrames(3000));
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
    ASSERT_LE(start + 2 * 2048, captured.samples.size());
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(captured.samples[start + 2 * i], i + 1) << i;
        ASSERT_EQ(captured.samples[start + 2 * i + 1], -(i + 1)) << i;
    }
}

// The program's exit with the audio device still open (no device released, the host not
// stopped): objects the program built before the device opened are destroyed only after the
// device is closed and its audio thread stopped.
struct SoundExitWatch {
    ~SoundExitWatch() {
        if (!host::sdl::SoundDriverName().empty()) _exit(3);
    }
};

void ExitWithTheAudioDeviceOpen() {
    static SoundExitWatch watch;
    host::InstallSdlBackend();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    ASSERT_TRUE(host::Start(settings));
    host::SetSoundOutput(host::SoundOutput::Sdl);
    host::SoundDevice* device = nullptr;
    host::SoundBuffer* primary = nullptr;
    OpenPrimary(device, primary);
    ASSERT_EQ(host::sdl::SoundDriverName(), "dummy");
    std::exit(0);
}

TEST(SdlSoundDeathTest, NoAudioThreadOutlivesTheProgramsExit) {
    // A fresh process, so that its watch is built before its device opens.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithTheAudioDeviceOpen(), testing::ExitedWithCode(0), "");
}

}  // namespace
