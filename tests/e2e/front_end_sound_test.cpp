// The front end's sound on the whole program, the headless host and the default data set: the
// menus' music and a menu move's click captured into a WAV file, each heard where it belongs and
// at its level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/screen_engine.h"
#include "host/headless/headless.h"
#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "sound/cd_audio.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/support.h"

namespace {

// What the run does at each displayed frame once the menus wait for the player: listen to the
// music, silence it, press a key and let it sound, then close the window. The capture's length
// marks each step.
struct SoundRun {
    int idle = 0;
    int step = 0;
    size_t marks[5] = {};
    int keyFrames = 0;  // frames the key is still held
    int musicTrack = 0;
};
SoundRun* Current = nullptr;

size_t CapturedFrames() {
    return host::CapturedSoundCopy().samples.size() / 2;
}

void Observe() {
    SoundRun& run = *Current;
    const ScreenEngineBlock& e = ScreenEngineState;
    const bool idle = !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay;
    if (run.keyFrames > 0 && --run.keyFrames == 0) host::headless::SimulateKey("Down", false);
    if (!idle) return;
    ++run.idle;
    if (run.step == 0 && run.idle == 30) {  // the music plays from here
        run.marks[run.step++] = CapturedFrames();
        run.musicTrack = MusicPlaylist.Current + MUSIC_TRACK_OFFSET;
    } else if (run.step == 1 && run.idle == 130) {  // ... to here; then no music
        run.marks[run.step++] = CapturedFrames();
        SetCDVolume(0);
    } else if (run.step == 2 && run.idle == 160) {  // silence, then the key
        run.marks[run.step++] = CapturedFrames();
        host::headless::SimulateKey("Down", true);
        run.keyFrames = 4;
    } else if (run.step == 3 && run.idle == 200) {
        run.marks[run.step++] = CapturedFrames();
        host::headless::SimulateClose();
    }
}

double Rms(const std::vector<uint8_t>& data, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = 2 * from; i < 2 * to; ++i) {
        const double s = testing_support::Sample16(data, i);
        sum += s * s;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(2 * (to - from))) : 0.0;
}

int32_t Peak(const std::vector<uint8_t>& data, size_t from, size_t to) {
    int32_t peak = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i)
        peak = std::max<int32_t>(peak, std::abs(testing_support::Sample16(data, i)));
    return peak;
}

TEST(FrontEndSound, TheMenusMusicAndAClickReachTheCapturedOutput) {
    testing_support::TempDir dump;
    testing_support::GameStart start;
    start.language = nullptr;  // the data set's own
    start.menuSound = true;
    start.settings.dumpSoundFile = dump.File("sound.wav");
    ASSERT_TRUE(testing_support::StartGame(start));
    host::CaptureSoundToMemory(true);  // beside the file, to mark the steps
    SoundRun run;
    Current = &run;
    FrontEndFrameObserver = Observe;
    host::headless::SimulateKey("Space", true);  // past the title at once
    const int status = WinMain(nullptr, nullptr, "", 1);
    host::headless::SimulateKey("Space", false);
    testing_support::StopGame();
    Current = nullptr;
    ASSERT_EQ(status, 0);
    ASSERT_EQ(run.step, 4) << "the menus did not settle";
    EXPECT_EQ(run.musicTrack, 12) << "the menus start with music 10";

    testing_support::WavFile wav;
    ASSERT_TRUE(testing_support::ReadWavFile(start.settings.dumpSoundFile, wav));
    EXPECT_EQ(wav.format.sampleRate, 22050u);
    EXPECT_EQ(wav.format.channels, 2);
    EXPECT_EQ(wav.format.bitsPerSample, 16);
    const size_t frames = wav.data.size() / 4;
    ASSERT_GE(frames, run.marks[3]);
    const size_t press = run.marks[2];
    // The music at the menus' level, then nothing once its line is turned down, then the click.
    EXPECT_GT(Rms(wav.data, run.marks[0], run.marks[1]), 500.0);
    const size_t quietFrom = run.marks[1] + 2048;  // the line's last output drains first
    EXPECT_LT(Peak(wav.data, quietFrom, press), 64);
    const int32_t click = Peak(wav.data, press, std::min(frames, press + 22050 / 2));
    EXPECT_GT(click, 2000);
    EXPECT_LT(click, 20000) << "the menu group is at half level";
}

}  // namespace
