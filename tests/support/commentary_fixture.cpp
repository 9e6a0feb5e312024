// The commentary's fixture.
#include "tests/support/commentary_fixture.h"

#include <cmath>

#include "race/game_vars_block.h"
#include "platform/textures.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/voices.h"
#include "tools/phrase_index_writer.h"
#include "tools/speech_encoder.h"

namespace testing_support {

// Gives commentary tests a sound bank, phrase files and texture memory, then opens the commentary
// on them. SetUp fills the names and the shared phrase, a test may change either, and Open writes
// the files from what they hold at that moment. Hold and StartEventRace then set the global state
// that a queueing or event test starts from.
constexpr uint32_t ENTRIES = 675;

// A sine of about 90 samples a cycle (2 pi / 0.07) under a half-sine envelope, so the sound starts
// at zero and fades out at its end. The peak stays within 6000, which fits 16 bits.
std::vector<int16_t> SpeechSound(size_t samples) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i)
        s[i] = static_cast<int16_t>(6000.0 * std::sin(static_cast<double>(i) * 0.07) *
                                    std::sin(3.14159 * static_cast<double>(i) / static_cast<double>(samples)));
    return s;
}

void CommentaryFixture::SetUp() {
    SoundBankTest::SetUp();
    UseEmulatedDevice();  // the phrases on buffers of their own: no deferred conversion
    WriteBank({BankSample("ONE", 1000)});
    texture.assign(4u << 20, 0);
    // The game keeps this pointer, so the vector must not be resized before TearDown takes it
    // back.
    SetTextureMemory(texture.data());
    names.assign(ENTRIES, "");
    for (uint32_t e = 0; e < ENTRIES; ++e) names[e] = std::string("P").append(std::to_string(e));
    phrases = {{"P0", tools::CompressedWave(SpeechSound(3000))}};
}

void CommentaryFixture::TearDown() {
    SetTextureMemory(nullptr);
    SoundBankTest::TearDown();
}

const uint8_t* CommentaryFixture::Open(const std::vector<uint8_t>* index) {
    std::vector<tools::ResourceEntry> cache = {
        {"comment.wnt", index ? *index : tools::PhraseIndexFile(names)},
        {"LOOKUP.DAT", tools::SpeechDeltaTableFile()}};
    std::vector<tools::ResourceEntry> comment;
    for (uint32_t e = 0; e < names.size(); ++e) {
        const std::string& name = names[e];
        // A test blanks a name to leave that entry without a file.
        if (name.empty()) continue;
        // The first phrase is the fallback, so the list must not be empty; when two phrases share
        // a name, the later one wins.
        std::vector<uint8_t> bytes = phrases[0].bytes;
        for (const auto& p : phrases)
            if (p.name == name) bytes = p.bytes;
        // Entries 35 to 174 and 615 to 640 go to COMMENT: P34 lands in CACHE, P35 in COMMENT.
        const bool forms = (e >= 35 && e < 175) || (e >= 615 && e < 641);
        (forms ? comment : cache).push_back({name, bytes});
    }
    EXPECT_TRUE(tools::WriteResourceSet(dir.path(), "CACHE", cache));
    EXPECT_TRUE(tools::WriteResourceSet(dir.path(), "COMMENT", comment));
    // As a program starts: the pool afresh, the bank, then the commentary.
    EXPECT_EQ(Start(), 1) << boxes;
    ResetCommentary();
    const uint8_t* opened = OpenCommentary("CACHE", "COMMENT");
    SetupPhraseGroups(opened, 0);
    SetupCommentaryDecoder();
    return opened;
}

void CommentaryFixture::Hold() {
    PhraseQueue.Busy.store(2);
    CommentaryVoice.Playing = 1;
}

void CommentaryFixture::StartEventRace(uint32_t seed) {
    // This clears all of GameVars, so a test makes its own changes after the call.
    GameVars = GameVarsBlock{};
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    GameVars.Session = SESSION_RACE;
    GameVars.StartStage = 4;
    GameVars.NumCars = 2;
    SeedCommentaryRandom(seed);
    CommentaryRaceOver = 0;
    InitEventHandler();
    ResetEventState();
}

}  // namespace testing_support
