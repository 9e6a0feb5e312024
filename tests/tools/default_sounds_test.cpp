// The default data set's sound banks and music: both banks load whole through the voice layer
// with the voice numbers the game's code plays, looping sounds are long enough and run into their
// start, the one-shots are short, and the seventeen music tracks are on the music device at about
// two minutes each.
#include "tools/default_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "host/cdaudio.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "sound/engine_sound.h"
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
    for (const Case c :
         {Case{"FRONTEND", "FESOUND", "FRONTEND", 22}, Case{"INGAME", "GMSOUND", "KESTREL5", 51}}) {
        SCOPED_TRACE(c.bank);
        InitMemoryPool(nullptr, 0);
        SetResourceDir(c.directory);
        boxes = testing_support::BoxesShownBy(
            [&] { EXPECT_EQ(StartSound(0, c.set, c.bank, 22050, 2, &Pool.PoolTop), 1); });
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

// The race bank's sample that a voice plays.
const tools::SoundBankSample& RaceSampleOf(const std::vector<tools::SoundBankSample>& race,
                                           int32_t voice) {
    size_t e = 0;
    for (int32_t first = 0; e + 1 < race.size(); ++e) {
        first += race[e].voiceCount;
        if (first > voice) break;
    }
    return race[e];
}

// The power-weighted mean frequency of the first 4,096 samples (Hann), 20 Hz to 5 kHz.
double Centroid(const std::vector<int16_t>& s) {
    const size_t n = std::min<size_t>(s.size(), 4096);
    double sum = 0.0, weighted = 0.0;
    for (double f = 20.0; f <= 5000.0; f += 10.0) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            const double v =
                s[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x / static_cast<double>(n)));
            re += v * std::cos(2.0 * std::numbers::pi * f * x / 22050.0);
            im += v * std::sin(2.0 * std::numbers::pi * f * x / 22050.0);
        }
        sum += re * re + im * im;
        weighted += (re * re + im * im) * f;
    }
    return weighted / sum;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST_F(DefaultSoundsTest, EachRaceVoiceSoundsLikeItsRole) {
    const std::vector<tools::SoundBankSample> race = tools::RaceBank();
    struct Case {
        int32_t voice;
        const char* name;
        double centroidLow, centroidHigh;  // Hz
        bool looped;
    };
    // The engine layers low, middle and high in rising notes; a low rumble; a high squeal; the
    // crowd's many voices in between. (Whether the loops run into their start is tested above.)
    const Case cases[] = {
        {ENGINE_LOW_VOICE, "ENGLOW", 80, 600, true},
        {ENGINE_MIDDLE_VOICE, "ENGMID", 150, 1500, true},
        {ENGINE_HIGH_VOICE, "ENGHIGH", 250, 2500, true},
        {OFF_TRACK_VOICE, "RUMBLE", 20, 250, true},
        {SQUEAL_VOICE, "SQUEAL", 1000, 2500, true},
        {CROWD_VOICE, "CROWD", 400, 2500, true},
        {OPPONENT_VOICE, "OPPONENT", 150, 1200, true},
        {BUMP_VOICE, "BUMP", 40, 1200, false},
        {GRAVEL_VOICE, "GRAVEL", 800, 5000, false},
        {GRID_BLIP_VOICE, "BLIP", 80, 1500, false},
    };
    double lastEngine = 0.0;
    for (const Case& c : cases) {
        const tools::SoundBankSample& s = RaceSampleOf(race, c.voice);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(s.name, c.name);
        const double centroid = Centroid(s.samples);
        EXPECT_GE(centroid, c.centroidLow);
        EXPECT_LE(centroid, c.centroidHigh);
        if (c.voice == ENGINE_LOW_VOICE || c.voice == ENGINE_MIDDLE_VOICE ||
            c.voice == ENGINE_HIGH_VOICE) {
            EXPECT_GT(centroid, lastEngine) << "each engine layer sounds higher than the last";
            lastEngine = centroid;
        }
        if (c.looped) {
            EXPECT_GE(s.samples.size(), 4096u);
        }
    }
    // The bump is a knock that dies away; the gravel a rattle of sharp knocks.
    const auto& bump = RaceSampleOf(race, BUMP_VOICE).samples;
    EXPECT_LT(bump.size(), 22050u / 2);
    EXPECT_LT(Rms(bump, bump.size() * 9 / 10, bump.size()), Rms(bump, 0, bump.size() / 10) / 8);
    const auto& gravel = RaceSampleOf(race, GRAVEL_VOICE).samples;
    int32_t peak = 0;
    for (const int16_t v : gravel) peak = std::max<int32_t>(peak, std::abs(v));
    EXPECT_GT(peak, 3.0 * Rms(gravel, 0, gravel.size())) << "knocks, not a hiss";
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
