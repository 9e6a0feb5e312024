// The commentary's phrases: the index and its checks, the group layouts, the queue's priority
// rules and capacity, a phrase's frames to its first sound and the gap between phrases, the
// cache and its limit, and damaged phrase files skipped as phrases that cannot start.
#include "sound/commentary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "sound/buffer_sound.h"
#include "sound/commentary_tick.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"
#include "tools/phrase_index_writer.h"
#include "tools/speech_encoder.h"

namespace {

constexpr uint32_t ENTRIES = 675;

std::vector<int16_t> Speech(size_t samples) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i)
        s[i] = static_cast<int16_t>(6000.0 * std::sin(static_cast<double>(i) * 0.07) *
                                    std::sin(3.14159 * static_cast<double>(i) / static_cast<double>(samples)));
    return s;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

class CommentaryTest : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        testing_support::SoundBankTest::SetUp();
        UseEmulatedDevice();  // the phrases on buffers of their own: no deferred conversion
        WriteBank({testing_support::BankSample("ONE", 1000)});
        ASSERT_EQ(Start(), 1) << boxes;
        texture_.assign(4u << 20, 0);
        SetTextureMemory(texture_.data());
        names.assign(ENTRIES, "");
        for (uint32_t e = 0; e < ENTRIES; ++e) names[e] = "P" + std::to_string(e);
        phrases.clear();
        phrases.push_back({"P0", tools::CompressedWave(Speech(3000))});
    }
    void TearDown() override {
        SetTextureMemory(nullptr);
        testing_support::SoundBankTest::TearDown();
    }
    // Writes the sets (every entry without a file of its own gets P0's) and opens the commentary.
    const uint8_t* Open(const std::vector<uint8_t>* index = nullptr) {
        // The driver and team forms are in the commentary set, the rest in the cache set.
        std::vector<tools::ResourceEntry> cache = {
            {"comment.wnt", index ? *index : tools::PhraseIndexFile(names)},
            {"LOOKUP.DAT", tools::SpeechDeltaTableFile()}};
        std::vector<tools::ResourceEntry> comment;
        for (uint32_t e = 0; e < names.size(); ++e) {
            const std::string& name = names[e];
            if (name.empty()) continue;
            std::vector<uint8_t> bytes = phrases[0].bytes;
            for (const auto& p : phrases)
                if (p.name == name) bytes = p.bytes;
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
    // The voice and queue kept busy, so that SayPhrases only queues.
    static void Hold() {
        PhraseQueue.Busy.store(2);
        CommentaryVoice.Playing = 1;
    }
    static std::vector<int> Priorities() {
        std::vector<int> out;
        for (uint8_t i = (PhraseQueue.Head + 1) & 7; i != PhraseQueue.Tail; i = (i + 1) & 7)
            out.push_back(PhraseQueue.Slots[i].Priority);
        return out;
    }
    // Frames until the commentary voice sounds (at most `limit`).
    static int FramesToSound(int limit = 10) {
        for (int frame = 1; frame <= limit; ++frame) {
            ServiceCommentary();
            if (CommentaryVoice.Playing) return frame;
        }
        return -1;
    }
    // Lets the commentary voice's buffer play out and the end scan find it.
    static void EndThePhrase() {
        host::headless::AdvanceSound(400000);
        ScanBufferEnds();
    }

    std::vector<std::string> names;
    std::vector<tools::ResourceEntry> phrases;
    std::vector<uint8_t> texture_;
};

TEST_F(CommentaryTest, TheGroupsFollowTheLanguagesLayout) {
    ASSERT_NE(Open(), nullptr);
    struct Case {
        PhraseGroup group;
        uint16_t languages0to4, language5;
    };
    for (const Case c : {Case{PG_DRIVER_NAMES, 0, 0}, Case{PG_SESSION_PHRASES_B, 222, 222},
                         Case{PG_SESSION_PHRASES_C, 242, 226}, Case{PG_EVENT31, 246, 230},
                         Case{PG_CONNECTOR_B, 521, 471}, Case{PG_REMARK12, 656, 607},
                         Case{PG_EVENT39, 674, 625}}) {
        SetupPhraseGroups(CommentaryIndex, 0);
        EXPECT_EQ(PhraseGroups[c.group], c.languages0to4) << int{c.group};
        SetupPhraseGroups(CommentaryIndex, 5);
        EXPECT_EQ(PhraseGroups[c.group], c.language5) << int{c.group};
    }
    SetupPhraseGroups(CommentaryIndex, 0);
    EXPECT_STREQ(PhraseName(PhraseOf(PG_EVENT31, 2)), "P248");
}

TEST_F(CommentaryTest, ADamagedIndexIsNoIndex) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"an offset past the file", [](std::vector<uint8_t>& b) { Put32(b, 8, 900000); }},
        {"a last name without its end", [](std::vector<uint8_t>& b) { b.back() = 'X'; }},
        {"two bytes", [](std::vector<uint8_t>& b) { b.resize(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> index = tools::PhraseIndexFile(names);
        c.spoil(index);
        EXPECT_EQ(Open(&index), nullptr);
        EXPECT_EQ(CommentaryIndex, nullptr);
        EXPECT_EQ(SayPhrases(200, {1}), 0) << "no index, no commentary";
    }
}

TEST_F(CommentaryTest, TheQueueKeepsItsPrioritiesAndItsSevenSlots) {
    ASSERT_NE(Open(), nullptr);
    const uint32_t a = PhraseOf(PG_EVENT0, 0), b = PhraseOf(PG_EVENT0, 1);
    struct Case {
        const char* what;
        int queuedPriority;
        int queued;
        int priority;
        int entries;
        int32_t result;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"a lower priority behind a higher one", 255, 2, 6, 1, 0, {255, 255}},
        {"a higher priority drops a lower one", 6, 3, 200, 2, 2, {200, 200}},
        {"the same priority is appended", 200, 2, 200, 2, 2, {200, 200, 200, 200}},
        {"seven fill the queue", 200, 5, 200, 2, 2, {200, 200, 200, 200, 200, 200, 200}},
        {"an eighth is refused", 200, 7, 200, 1, 0, {200, 200, 200, 200, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetCommentary();
        Hold();
        std::vector<uint32_t> first(static_cast<size_t>(c.queued), a);
        for (const uint32_t v : first) SayPhrases(c.queuedPriority, {v});
        std::vector<uint32_t> more(static_cast<size_t>(c.entries), b);
        int32_t result = 0;
        if (c.entries == 1) result = SayPhrases(c.priority, {b});
        if (c.entries == 2) result = SayPhrases(c.priority, {a, b});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Priorities(), c.after);
    }
}

TEST_F(CommentaryTest, APhraseStartsAtOnceAndTheNextAfterTheGap) {
    ASSERT_NE(Open(), nullptr);
    const uint32_t a = PhraseOf(PG_EVENT0, 0), b = PhraseOf(PG_EVENT0, 1);
    EXPECT_EQ(SayPhrases(200, {a, b}), 2);
    EXPECT_EQ(PhraseQueue.Busy.load(), 2);
    EXPECT_EQ(FramesToSound(), 3) << "one piece, the sample, the start";
    const int32_t first = CommentaryVoice.Channel;
    EndThePhrase();
    EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS);
    for (int tick = 0; tick < 24; ++tick) CommentaryTick();
    ServiceCommentary();
    EXPECT_EQ(PhraseDue.load(), 0);
    EXPECT_EQ(PhraseQueue.Head.load(), 0) << "b still waits";
    CommentaryTick();  // the gap has run out: the timer only flags it
    EXPECT_EQ(PhraseDue.load(), 1);
    EXPECT_EQ(PhraseQueue.Head.load(), 0);
    EXPECT_EQ(FramesToSound(), 3);
    EXPECT_EQ(PhraseQueue.Head.load(), 1);
    EXPECT_NE(CommentaryVoice.Channel, -1);
    (void)first;
}

TEST_F(CommentaryTest, ALongPhraseTakesFourFramesToItsFirstSound) {
    phrases.push_back({"LONG", tools::CompressedWave(Speech(160000))});  // 5,000 blocks
    ASSERT_EQ(phrases.back().bytes.size(), 44u + 90000u);
    names[286] = "LONG";  // event 0's first phrase
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0)}), 1);
    EXPECT_EQ(PhrasePlayStep, 4u);
    EXPECT_EQ(FramesToSound(), 4);
}

TEST_F(CommentaryTest, DamagedPhrasesCannotStartAndTheQueueGoesOn) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"a RIFF size past the file", [](std::vector<uint8_t>& w) { Put32(w, 4, static_cast<uint32_t>(w.size()) + 10); }},
        {"a RIFF size past the buffer", [](std::vector<uint8_t>& w) { w.resize(95000); Put32(w, 4, 94000); }},
        {"a RIFF size inside the header", [](std::vector<uint8_t>& w) { Put32(w, 4, 20); }},
        {"a short header", [](std::vector<uint8_t>& w) { w.resize(30); }},
        {"a format chunk of 20 bytes", [](std::vector<uint8_t>& w) { Put32(w, 16, 20); }},
        {"a decoded size past the buffer", [](std::vector<uint8_t>& w) { Put32(w, 40, 400000); }},
        {"an uncompressed image", [](std::vector<uint8_t>& w) { w[12] = 'f'; w[13] = 'm'; w[14] = 't'; }},
        {"a decoded size below the 32 taken off",
         [](std::vector<uint8_t>& w) {
             w.insert(w.begin() + 36, {0, 0});
             Put32(w, 16, 18);
             Put32(w, 42, 10);
             Put32(w, 4, static_cast<uint32_t>(w.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = tools::CompressedWave(Speech(3000));
        c.spoil(bad);
        phrases = {{"P0", tools::CompressedWave(Speech(3000))}, {"BAD", bad}};
        names[286] = "BAD";
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0), PhraseOf(PG_EVENT0, 1)}), 2);
        EXPECT_EQ(PhrasePlayStep, 0u);
        EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS) << "as a phrase that cannot start";
        for (int tick = 0; tick < 25; ++tick) CommentaryTick();
        EXPECT_EQ(FramesToSound(), 3) << "the next phrase follows";
        StopVoice(CommentaryVoice);
    }
    names[286] = "9LIVES";
    phrases = {{"P0", tools::CompressedWave(Speech(3000))}, {"9LIVES", tools::CompressedWave(Speech(3000))}};
    ASSERT_NE(Open(), nullptr);
    SayPhrases(200, {PhraseOf(PG_EVENT0, 0)});
    EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS) << "a name that does not begin with a letter";
}

TEST_F(CommentaryTest, ThePreloadCachesTheRacesPhrasesUpToItsLimit) {
    ASSERT_NE(Open(), nullptr);
    PreloadCommentary(3, 26, 0, 2);
    EXPECT_EQ(SpeechPitch, 224);
    EXPECT_NE(PhraseOf(PG_DRIVER_NAMES, 34) & PHRASE_CACHED, 0u);
    EXPECT_NE(PhraseOf(PG_DRIVER_FORM_A, 3) & PHRASE_CACHED, 0u) << "from the commentary set";
    EXPECT_EQ(PhraseOf(PG_DRIVER_FORM_A, 4) & PHRASE_CACHED, 0u) << "only the race's driver";
    EXPECT_NE(PhraseOf(PG_REMARK12, 0) & PHRASE_CACHED, 0u);
    EXPECT_EQ(PhraseOf(PG_EVENT31, 0) & PHRASE_CACHED, 0u) << "not in the list";
    // A cached phrase plays from the cache.
    EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_DRIVER_NAMES, 0)}), 1);
    EXPECT_EQ(FramesToSound(), 3);

    // Phrases of 90,000 bytes fill the rest of the 4 MB: the one that passes it stays uncached.
    std::vector<uint8_t> big = tools::CompressedWave(Speech(160000));
    for (uint32_t e = 300; e < 350; ++e) {
        names[e] = "BIG" + std::to_string(e);
        phrases.push_back({names[e], big});
    }
    ASSERT_NE(Open(), nullptr);
    PreloadCommentary(3, 26, 0, 0);
    std::string boxesShown = testing_support::BoxesShownBy([] {
        for (uint32_t e = 300; e < 350; ++e) CachePhrase(e, "CACHE");
    });
    EXPECT_NE(boxesShown.find("\"Error\": Exceeded 4Mb Cache - BIG"), std::string::npos) << boxesShown;
    EXPECT_NE(PhraseEntryValue(300) & PHRASE_CACHED, 0u);
    EXPECT_EQ(PhraseEntryValue(349) & PHRASE_CACHED, 0u);
}

}  // namespace
