// The default data's spoken commentary: in each language a raised event is spoken from that
// language's own sets, heard through the headless output and kept as a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/sound_controls.h"
#include "race/game_vars_block.h"
#include "host/sound.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "race/car.h"
#include "sound/buffer_sound.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/commentary_tick.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

class CommentarySpeechTest : public testing_support::CommentaryFixture,
                             public testing::WithParamInterface<int> {
protected:
    // The default data's commentary sets of language 0 and of this one, beside the fixture's
    // sound bank.
    void CopyDefaultSets(int language) {
        const fs::path ingame = fs::path(KESTREL_DEFAULT_DATA) / "INGAME";
        const std::string digit = language == 0 ? "" : std::to_string(language);
        for (const std::string& set : std::vector<std::string>{"CACHE", "COMMENT", "CACHE" + digit, "COMMENT" + digit})
            for (const char* extension : {".PTH", ".DAT"})
                fs::copy_file(ingame / (set + extension), fs::path(dir.path()) / (set + extension),
                              fs::copy_options::overwrite_existing);
    }
    // The default sets in place, the sound started and the commentary opened in the language.
    void OpenLanguage(int language) {
        CopyDefaultSets(language);
        ASSERT_EQ(Start(), 1) << boxes;
        ResetCommentary();
        ASSERT_NE(OpenCommentary("CACHE", "COMMENT"), nullptr);
        SetupPhraseGroups(CommentaryIndex, language);
    }
    static bool Quiet() {
        const uint8_t next = (PhraseQueue.Head.load() + 1) & 7;
        return next == PhraseQueue.Tail.load() && PhraseQueue.Busy.load() == 0 &&
               !CommentaryVoice.Playing && PhrasePlayStep == 0;
    }
};

TEST_P(CommentarySpeechTest, ARaisedEventIsSpokenInTheLanguagesOwnVoice) {
    const int language = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenLanguage(language));
    SetupCommentaryDecoder();
    // The index in use is the language's own.
    const std::string own = language == 0 ? "CACHE" : "CACHE" + std::to_string(language);
    const uint32_t bytes = CommentaryIndexBytes;
    const uint8_t* index = CommentaryIndex;
    const uint8_t* expected = LoadResource(own.c_str(), "comment.wnt", RES_POOL);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(ResSize, bytes);
    EXPECT_EQ(std::memcmp(expected, index, bytes), 0);

    StartEventRace(77);
    Cars[0].Driver = 4;
    // Into the lead: the car's name and the event's remark, perhaps with a connector.
    ASSERT_EQ(RaiseCommentaryEvent(23, 0, 1), 1);
    host::CaptureSoundToMemory(true);
    UpdateEventHandler();
    uint32_t heard = 0;
    for (int step = 0; step < 4000 && (step < 2 || !Quiet()); ++step) {
        ServiceCommentary();
        if (CommentaryVoice.Playing && step > 0) ++heard;
        host::headless::AdvanceSound(551);  // 25 ms
        ScanBufferEnds();
        CommentaryTick();
    }
    EXPECT_TRUE(Quiet());
    const host::CapturedSound sound = host::CapturedSoundCopy();
    host::CaptureSoundToMemory(false);
    GameVars = GameVarsBlock{};
    // A second of speech or more (name and remark), and not silence.
    EXPECT_GT(heard, 40u);
    double energy = 0.0;
    for (const int16_t s : sound.samples) energy += static_cast<double>(s) * s;
    ASSERT_FALSE(sound.samples.empty());
    const double rms = std::sqrt(energy / static_cast<double>(sound.samples.size()));
    EXPECT_GT(rms, 200.0);

    host::WaveFormat format{1, 2, sound.rate, sound.rate * 4, 4, 16, 0};
    const auto wav = host::EncodeWav(format, reinterpret_cast<const uint8_t*>(sound.samples.data()),
                                     static_cast<uint32_t>(sound.samples.size() * 2));
    const std::string path = dir.File("event23-language" + std::to_string(language) + ".wav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    EXPECT_EQ(fs::file_size(path), 44u + sound.samples.size() * 2);
}

uint32_t Read32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

TEST_P(CommentarySpeechTest, EveryPhraseIsThereFitsThePlayerAndTheRacesPhrasesFitTheCache) {
    const int language = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenLanguage(language));
    const std::string digit = language == 0 ? "" : std::to_string(language);
    const std::string cacheSet = "CACHE" + digit, commentSet = "COMMENT" + digit;
    // Every entry a group addresses names a phrase, found in one of the two sets.
    uint32_t named = 0;
    for (uint32_t g = 0; g < PHRASE_GROUP_COUNT; ++g) {
        const uint32_t n = PHRASE_GROUP_ROWS[g].Count(language);
        for (uint32_t k = 0; k < n; ++k) {
            const char* name = PhraseName(PhraseOf(static_cast<PhraseGroup>(g), k));
            ASSERT_NE(name, nullptr) << "group " << g << " entry " << k;
            const uint8_t* image = LoadResource(commentSet.c_str(), name, RES_SCRATCH);
            if (image == nullptr) image = LoadResource(cacheSet.c_str(), name, RES_SCRATCH);
            ASSERT_NE(image, nullptr) << name;
            ASSERT_GE(ResSize, 44u) << name;
            EXPECT_EQ(std::memcmp(image + 12, "cmp ", 4), 0) << name;
            EXPECT_LE(Read32(image + 4), SPEECH_COMPRESSED_BYTES) << name;
            EXPECT_LE(Read32(image + 40), SPEECH_DECODE_BYTES - 44) << name;
            ++named;
        }
    }
    EXPECT_GT(named, 590u);
    // A race's phrases go into the cache without a box, for any driver.
    for (const int32_t driver : {0, 15, 34}) {
        const std::string shown = testing_support::BoxesShownBy(
            [&] { PreloadCommentary(driver, 26, language, 0); });
        EXPECT_EQ(shown, "") << "driver " << driver;
        EXPECT_NE(PhraseOf(PG_DRIVER_FORM_A, static_cast<uint32_t>(driver)) & PHRASE_CACHED, 0u);
        EXPECT_NE(PhraseOf(PG_CONNECTOR_B, 12) & PHRASE_CACHED, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, CommentarySpeechTest, testing::Range(0, 6));

}  // namespace
