// The mixer's pass on its own threads against the main thread's starts, stops, changes and frees:
// nothing shared without the lock (ThreadSanitizer), nothing freed read (AddressSanitizer), and
// the main thread's frees wait for a pass under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

using std::chrono::milliseconds;

std::atomic<int> gEnds{0};
std::atomic<int> gInCallback{0};

void CountEnd(int32_t) {
    gEnds.fetch_add(1);
}

// An end callback that holds the pass for a while.
void SlowEnd(int32_t) {
    gInCallback.store(1);
    std::this_thread::sleep_for(milliseconds(60));
    gInCallback.store(0);
}

class MixerThreadsTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        host::Settings settings = testing_support::HeadlessSettings();
        settings.fastClock = false;  // the sound timer on a thread of its own
        RestartHost(settings);
        gEnds.store(0);
        gInCallback.store(0);
    }
    void TearDown() override {
        ShutdownSoundDriver();
        testing_support::SoundTest::TearDown();
    }
    int32_t Load(uint32_t frames) {
        std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(frames, 37, 7000));
        uint8_t* image = wave.data();
        return LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    }
};

TEST_F(MixerThreadsTest, TheMainThreadsChangesAgainstRunningPasses) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_SURROUND, 22050), 0);
    SetSampleEndCallback(CountEnd);
    StartSoundOutput();
    // Passes as fast as they come, beside the 25 ms timer (whose ticks the busy word skips
    // while one of these runs).
    std::atomic<bool> done{false};
    std::thread passes([&] {
        while (!done.load()) {
            host::headless::AdvanceSound(300);
            SoundTimerProc();
        }
    });
    std::vector<int32_t> ids;
    for (int round = 0; round < 200; ++round) {
        if (round == 100) DisableReverb();  // from here samples convert piece by piece
        const int32_t id = Load(200 + static_cast<uint32_t>(round % 7) * 700);
        ASSERT_GE(id, 0);
        ids.push_back(id);
        const uint8_t flags = static_cast<uint8_t>(round % 16);
        const int32_t handle = PlaySample(id, 200, round % 31, 30 - round % 31, 128 + round, flags);
        PlaySampleOnce(ids[ids.size() / 2], 255, 15, 15, 300, PLAY_REAR_COPY);
        SetChannelVolume(handle, round);
        SetChannelPitch(handle, static_cast<uint16_t>(100 + round * 3));
        SetChannelPan(handle, round % 29);
        SetChannelRight(handle, round % 23);
        SetChannelFlag(handle, PLAY_LOOP, round & 1);
        ConvertNextSamplePiece();
        if (round % 3 == 0) StopChannel(handle);
        if (round % 5 == 0 || ids.size() > 100) {
            UnloadSample(ids.front());
            ids.erase(ids.begin());
        }
        if (round % 40 == 39) {
            StopSoundOutput();
            StartSoundOutput();
        }
        if (round % 10 == 0) std::this_thread::sleep_for(milliseconds(1));
    }
    for (const int32_t id : ids) UnloadSample(id);
    done.store(true);
    passes.join();
    StopSoundOutput();
    EXPECT_GT(gEnds.load(), 0);
    EXPECT_EQ(MixActiveList, nullptr);
    for (const MixChannelEntry& entry : MixChannels) EXPECT_EQ(entry.record, nullptr);
}

TEST_F(MixerThreadsTest, FreesWaitForAPassUnderWay) {
    struct Case {
        const char* what;
        std::function<void(int32_t id)> free;
    };
    const Case cases[] = {
        {"UnloadSample", [](int32_t id) { EXPECT_EQ(UnloadSample(id), 0); }},
        {"StopSoundOutput", [](int32_t) { StopSoundOutput(); }},
        {"ShutdownSoundDriver", [](int32_t) { ShutdownSoundDriver(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
        SetSampleEndCallback(SlowEnd);
        StartSoundOutput();
        const int32_t id = Load(300);
        ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, 0), 0);  // ends in the first block
        std::thread pass([] { SoundTimerProc(); });         // the first block is due at once
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (gInCallback.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(gInCallback.load(), 1) << "the pass never reported the end";
        c.free(id);
        EXPECT_EQ(gInCallback.load(), 0);  // it returned only once the pass was over
        pass.join();
        ShutdownSoundDriver();
    }
}

}  // namespace
