// The mixer through the sdl sound output: the 25 ms timer mixes on its own thread and SDL's audio
// thread takes the blocks (into SDL's dummy driver: no sound card needed, no noise made).
#include <gtest/gtest.h>

#include <algorithm>

#include "host/headless/sound_controls.h"
#include "host/sdl/sdl_install.h"
#include "host/sound.h"
#include "host/sound_internal.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

class SdlSoundTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        host::InstallSdlBackend();
        UseSdlOutput();
    }
    void TearDown() override {
        ShutdownSoundDriver();
        testing_support::SoundTest::TearDown();
    }
};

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
    ASSERT_TRUE(testing_support::WaitForSoundFrames(
        8192));  // the 25 ms timer mixes on its own thread meanwhile
    StopSoundOutput();
    ShutdownSoundDriver();
    const host::CapturedSound captured = host::CapturedSoundCopy();
    int32_t peak = 0;
    for (const int16_t s : captured.samples) peak = std::max<int32_t>(peak, s);
    EXPECT_GT(peak, 10000);  // the tone, companded and back, near its own amplitude
    EXPECT_LT(peak, 13000);
}

}  // namespace
