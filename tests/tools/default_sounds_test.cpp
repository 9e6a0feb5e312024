// The default data set's sound banks and music: both banks load whole through the voice layer
// with the voice numbers the game's code plays, looping sounds are long enough and run into their
// start, the one-shots are short, and the seventeen music tracks are on the music device at about
// two minutes each.
#include "tools/default_sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/cdaudio.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "sound/menu_sounds.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"
#include "tools/default_music.h"

namespace {

class DefaultSoundsTest : public testing_support::SoundBankTest {};

TEST_F(DefaultSoundsTest, BothBanksLoadWhole) {
    std::string error;
    ASSERT_TRUE(tools::WriteDefaultSounds(dir.path(), &error)) << error;
    struct Case {
        const char* directory;
        const char* set;
        const char* bank;
        uint16_t voices;
    };
    for (const Case c : {Case{"FRONTEND", "FESOUND", "FRONTEND", 22},
                         Case{"INGAME", "GMSOUND", "KESTREL5", 51}}) {
        SCOPED_TRACE(c.bank);
        InitMemoryPool(nullptr, 0);
        SetResourceDir(c.directory);
        boxes = testing_support::BoxesShownBy([&] {
            EXPECT_EQ(StartSound(0, c.set, c.bank, 22050, 2, &Pool.PoolTop), 1);
        });
        EXPECT_EQ(boxes, "");
        EXPECT_EQ(BankVoiceCount, c.voices);
        StopSound();
    }
}

TEST_F(DefaultSoundsTest, LoopsAreLongAndSeamlessOneShotsShort) {
    const std::vector<tools::SoundBankSample> race = tools::RaceBank();
    // Voices of the race bank to sample: the number of the entry's first voice.
    std::vector<int> first;
    int voice = 0;
    for (const auto& s : race) {
        first.push_back(voice);
        voice += s.voiceCount;
    }
    ASSERT_EQ(voice, 51);
    auto sampleOf = [&](int v) -> const tools::SoundBankSample& {
        size_t e = 0;
        while (e + 1 < first.size() && first[e + 1] <= v) ++e;
        return race[e];
    };
    for (const int loop : {10, 18, 19, 20, 28, 29, 33, 39, 45, 48}) {
        const auto& s = sampleOf(loop);
        SCOPED_TRACE(s.name);
        ASSERT_GE(s.samples.size(), 4096u) << "a block at four times the pitch";
        // The step from the last sample to the first is no larger than steps inside the sound.
        int steepest = 0;
        for (size_t i = 1; i < s.samples.size(); ++i)
            steepest = std::max(steepest, std::abs(s.samples[i] - s.samples[i - 1]));
        const int seam = std::abs(s.samples.front() - s.samples.back());
        EXPECT_LE(seam, steepest * 11 / 10) << "the end runs into the start";
    }
    for (const int once : {0, 30, 34, 36, 43, 49}) {
        const auto& s = sampleOf(once);
        EXPECT_LT(s.samples.size(), 22050u * 2) << s.name;
        EXPECT_GT(s.samples.size(), 400u) << s.name;
    }
    EXPECT_EQ(sampleOf(RACE_CURSOR_VOICES[1]).name, "CURSOR");
    EXPECT_EQ(sampleOf(RACE_REFUSE_VOICES[0]).name, "REFUSE");
    EXPECT_EQ(sampleOf(RACE_VOLUME_TEST_VOICES[1]).name, "VOLTEST");
}

TEST_F(DefaultSoundsTest, TheMusicTracksAreOnTheMusicDevice) {
    RestartHost(testing_support::HeadlessSettings(KESTREL_DEFAULT_DATA));
    char answer[32];
    ASSERT_EQ(host::SendMusicCommand("open cdaudio alias m", nullptr, 0, 0), host::MUSIC_OK);
    ASSERT_EQ(host::SendMusicCommand("status m number of tracks", answer, sizeof answer, 0),
              host::MUSIC_OK);
    EXPECT_STREQ(answer, "18");
    for (int track = tools::FIRST_MUSIC_TRACK; track <= 18; ++track) {
        const std::string at = std::to_string(track);
        EXPECT_EQ(host::SendMusicCommand("seek m to " + at + ":01:50:00", nullptr, 0, 0),
                  host::MUSIC_OK)
            << track;
        EXPECT_NE(host::SendMusicCommand("seek m to " + at + ":02:20:00", nullptr, 0, 0),
                  host::MUSIC_OK)
            << track;
    }
    host::CloseMusicDevice();
}

}  // namespace
