// The commentary's phrases: the index and its checks, the group layouts, the queue's priority
// rules and capacity, a phrase's frames to its first sound and the gap between phrases, the
// cache and its limit, and damaged phrase files skipped as phrases that cannot start.
#include "sound/commentary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/game_vars_block.h"
#include "race/rosters.h"
#include "sound/buffer_sound.h"
#include "sound/commentary_events.h"
#include "sound/commentary_tick.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"
#include "tools/phrase_index_writer.h"
#include "tools/speech_encoder.h"

namespace {

using testing_support::SpeechSound;

std::vector<int16_t> Speech(size_t samples) {
    return SpeechSound(samples);
}

// Writes v low byte first over four existing bytes: 900000 is 0x000DBBA0 and becomes A0 BB 0D 00.
// The vector is not grown, so at + 3 must already lie inside it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

class CommentaryTest : public testing_support::CommentaryFixture {
protected:
    // Lists the waiting phrases from oldest to newest. The ring has eight slots, and the walk
    // starts one past Head, so Head's own slot is not among the waiting ones. Head + 1 equal to
    // Tail therefore means empty, and with seven waiting Tail has come round to Head. An eighth
    // would look like an empty ring.
    static std::vector<int> Priorities() {
        std::vector<int> out;
        for (uint8_t i = (PhraseQueue.Head + 1) & 7; i != PhraseQueue.Tail; i = (i + 1) & 7)
            out.push_back(PhraseQueue.Slots[i].Priority);
        return out;
    }
    // Frames until the commentary voice sounds (at most `limit`).
    static int FramesToSound(int limit = 10) {
        // Counts calls of ServiceCommentary from 1, so a phrase that sounds during the first call
        // gives 1. A voice that is still playing from before also gives 1, which is why tests that
        // loop stop the voice first. Mixer tests use their own loops, as they must convert sample
        // pieces as well.
        for (int frame = 1; frame <= limit; ++frame) {
            ServiceCommentary();
            if (CommentaryVoice.Playing) return frame;
        }
        // No frame count can be -1, so a phrase that does not start within the limit fails any
        // comparison with an expected count.
        return -1;
    }
    // Lets the commentary voice's buffer play out and the end scan find it.
    static void EndThePhrase() {
        // At the scale of 551 samples to 25 ms this is about 18 seconds, well past the 160,000
        // samples of the longest phrase built in these tests. The scan has to follow the advance,
        // since it is what notices that the buffer has ended.
        host::headless::AdvanceSound(400000);
        ScanBufferEnds();
    }
};

TEST_F(CommentaryTest, TheGroupsFollowTheLanguagesLayout) {
    ASSERT_NE(Open(), nullptr);
    // The two numbers are the group's first entry in the index, for the layout shared by languages
    // 0 to 4 and for the layout of language 5. Groups near the start agree; later ones drift
    // apart, by 16 entries at event 31 and by 49 at event 39.
    struct Case {
        PhraseGroup group;
        uint16_t languages0to4, language5;
    };
    for (const Case c : {Case{PG_DRIVER_NAMES, 0, 0}, Case{PG_SESSION_PHRASES_B, 222, 222},
                         Case{PG_SESSION_PHRASES_C, 242, 226}, Case{PG_EVENT31, 246, 230},
                         Case{PG_CONNECTOR_B, 521, 471}, Case{PG_REMARK12, 656, 607},
                         Case{PG_EVENT39, 674, 625}}) {
        // PhraseGroups is one shared table that each call rewrites, so each layout has to be
        // checked before the other is set up.
        SetupPhraseGroups(CommentaryIndex, 0);
        EXPECT_EQ(PhraseGroups[c.group], c.languages0to4) << int{c.group};
        SetupPhraseGroups(CommentaryIndex, 5);
        EXPECT_EQ(PhraseGroups[c.group], c.language5) << int{c.group};
    }
    // The loop ends in the layout of language 5. Back in language 0, event 31 begins at entry 246,
    // so its phrase 2 is entry 248, named P248.
    SetupPhraseGroups(CommentaryIndex, 0);
    EXPECT_STREQ(PhraseName(PhraseOf(PG_EVENT31, 2)), "P248");
}

TEST_F(CommentaryTest, ADamagedIndexIsNoIndex) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The index begins with one four-byte offset per entry, followed by the names. Byte 8 is thus
    // the offset of entry 2. Overwriting the last byte removes the terminator of the last name,
    // and two bytes cannot hold even a single offset.
    const Case cases[] = {
        {"an offset past the file", [](std::vector<uint8_t>& b) { Put32(b, 8, 900000); }},
        {"a last name without its end", [](std::vector<uint8_t>& b) { b.back() = 'X'; }},
        {"two bytes", [](std::vector<uint8_t>& b) { b.resize(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so that one kind of damage cannot hide behind the damage of
        // the case before.
        std::vector<uint8_t> index = tools::PhraseIndexFile(names);
        c.spoil(index);
        EXPECT_EQ(Open(&index), nullptr);
        // The pointer itself has to be null after a failed opening, because saying a phrase
        // depends on it: the call below must queue nothing and return 0.
        EXPECT_EQ(CommentaryIndex, nullptr);
        EXPECT_EQ(SayPhrases(200, {1}), 0) << "no index, no commentary";
    }
}

TEST_F(CommentaryTest, AnEntryPastAShortIndexIsNoPhrase) {
    // Three entries: the names that follow them are not zero, and no entry may read them.
    const std::vector<uint8_t> index = tools::PhraseIndexFile({"P0", "P1", "P2"});
    ASSERT_NE(Open(&index), nullptr);
    // Entry 2 is the last one in the table. Checking that it works shows that the zeros below come
    // from the end of the table and not from an index that failed to open.
    EXPECT_NE(PhraseEntryValue(2), 0u);
    EXPECT_STREQ(PhraseName(PhraseEntryValue(2)), "P2");
    // Entry 3 would be read from byte 12, where the names begin, and entry 100 from byte 400, past
    // the end of so small a file. Both kinds must give 0, the value for no phrase, and must not be
    // cached.
    for (const uint32_t entry : {3u, 4u, 5u, 100u}) {
        EXPECT_EQ(PhraseEntryValue(entry), 0u) << entry;
        EXPECT_EQ(CachePhrase(entry, "CACHE"), 0) << entry;
    }
}

TEST_F(CommentaryTest, AnIndexOfMoreThan1024EntriesKeepsTheFirst1024) {
    // 1,100 entries, those past the 1,024th spoilt: they are not read, so the index opens.
    std::vector<std::string> many;
    for (int e = 0; e < 1100; ++e) many.push_back("P" + std::to_string(e));
    std::vector<uint8_t> index = tools::PhraseIndexFile(many);
    // 900000 is the same bad offset that makes an index fail in the damaged index test. Here the
    // index has to open, which shows that entries 1024 to 1099 are not even checked.
    for (size_t e = 1024; e < 1100; ++e) Put32(index, 4 * e, 900000);
    ASSERT_NE(Open(&index), nullptr);
    // Entry 1023 is the last one kept, and entry 1024 must behave like an entry past the end
    // although the file does hold it.
    EXPECT_STREQ(PhraseName(PhraseEntryValue(1023)), "P1023");
    EXPECT_EQ(PhraseEntryValue(1024), 0u);
    EXPECT_EQ(CachePhrase(1024, "CACHE"), 0);
}

TEST_F(CommentaryTest, TheQueueKeepsItsPrioritiesAndItsSevenSlots) {
    ASSERT_NE(Open(), nullptr);
    const uint32_t a = PhraseOf(PG_EVENT0, 0), b = PhraseOf(PG_EVENT0, 1);
    // Each case first queues `queued` phrases of one priority, then says `entries` more in a
    // single call. `result` is what that call returns, the number of phrases taken or 0 for a
    // refusal, and `after` lists the priorities then waiting.
    struct Case {
        const char* what;
        int queuedPriority;
        int queued;
        int priority;
        int entries;
        int32_t result;
        std::vector<int> after;
    };
    // Two at 255 followed by one at 6 leave the queue as it was and return 0. Three at 6 followed
    // by two at 200 leave just the two new ones. Five and two at 200 fill all seven slots, so with
    // seven waiting one more of the same priority is refused.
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
        // An idle player takes the first phrase off the queue as soon as it is said. The lists
        // expected here count every phrase as waiting, so the player must be held after the reset
        // and before the first phrase.
        Hold();
        std::vector<uint32_t> first(static_cast<size_t>(c.queued), a);
        for (const uint32_t v : first) SayPhrases(c.queuedPriority, {v});
        std::vector<uint32_t> more(static_cast<size_t>(c.entries), b);
        int32_t result = 0;
        // The phrases are passed as a written-out list, so each length needs its own call. A case
        // may have 1 or 2 entries; with another number nothing would be said and the result would
        // stay 0.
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
    // Busy counts the phrase that is being started as well as the one still waiting.
    EXPECT_EQ(PhraseQueue.Busy.load(), 2);
    EXPECT_EQ(FramesToSound(), 3) << "one piece, the sample, the start";
    const int32_t first = CommentaryVoice.Channel;
    EndThePhrase();
    EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS);
    // The gap runs out on the 25th tick. After 24 ticks PhraseDue is still 0, so the service call
    // below must leave the second phrase in the queue.
    for (int tick = 0; tick < 24; ++tick) CommentaryTick();
    ServiceCommentary();
    EXPECT_EQ(PhraseDue.load(), 0);
    EXPECT_EQ(PhraseQueue.Head.load(), 0) << "b still waits";
    CommentaryTick();  // the gap has run out: the timer only flags it
    EXPECT_EQ(PhraseDue.load(), 1);
    EXPECT_EQ(PhraseQueue.Head.load(), 0);
    // The timer has merely set PhraseDue. It is ServiceCommentary, called in here, that takes the
    // phrase and moves Head from 0 to 1, after which the phrase needs the same three frames as the
    // first.
    EXPECT_EQ(FramesToSound(), 3);
    EXPECT_EQ(PhraseQueue.Head.load(), 1);
    EXPECT_NE(CommentaryVoice.Channel, -1);
    (void)first;
}

TEST_F(CommentaryTest, ALongPhraseTakesFourFramesToItsFirstSound) {
    phrases.push_back({"LONG", tools::CompressedWave(Speech(160000))});  // 5,000 blocks
    // 160,000 samples in blocks of 32 are 5,000 blocks. At 18 bytes a block that makes 90,000
    // bytes after the 44-byte header.
    ASSERT_EQ(phrases.back().bytes.size(), 44u + 90000u);
    // Entry 286 is where the group of event 0 starts in the layout of languages 0 to 4. The name
    // has to be in place before the sets are opened, because the index is built from the list of
    // names.
    names[286] = "LONG";  // event 0's first phrase
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0)}), 1);
    // The steps are already set when the call returns. A short phrase needs three: one piece, the
    // sample and the start. This one has a piece more to decode, which gives four steps and four
    // frames.
    EXPECT_EQ(PhrasePlayStep, 4u);
    EXPECT_EQ(FramesToSound(), 4);
}

TEST_F(CommentaryTest, DamagedPhrasesCannotStartAndTheQueueGoesOn) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The damage is done at fixed places of the header: the RIFF size at byte 4, the format tag at
    // 12, the length of the format chunk at 16 and the decoded size at 40. Each case spoils one
    // property and leaves the rest plausible, so that one check at a time has to refuse it.
    const Case cases[] = {
        {"a RIFF size past the file",
         [](std::vector<uint8_t>& w) { Put32(w, 4, static_cast<uint32_t>(w.size()) + 10); }},
        {"a RIFF size past the buffer",
         [](std::vector<uint8_t>& w) {
             // The file is made longer than the 94,000 bytes it claims, so the claim fits the file
             // and the limit of the compressed buffer is left as the reason to refuse it.
             w.resize(95000);
             Put32(w, 4, 94000);
         }},
        {"a RIFF size inside the header", [](std::vector<uint8_t>& w) { Put32(w, 4, 20); }},
        {"a short header", [](std::vector<uint8_t>& w) { w.resize(30); }},
        {"a format chunk of 20 bytes", [](std::vector<uint8_t>& w) { Put32(w, 16, 20); }},
        {"a decoded size past the buffer", [](std::vector<uint8_t>& w) { Put32(w, 40, 400000); }},
        {"an uncompressed image",
         [](std::vector<uint8_t>& w) {
             // Turns the tag "cmp " into "fmt ", the tag of an ordinary wave file. The space in
             // the fourth byte stays as it is.
             w[12] = 'f';
             w[13] = 'm';
             w[14] = 't';
         }},
        {"a decoded size below the 32 taken off",
         [](std::vector<uint8_t>& w) {
             // The 16-byte format chunk starts at byte 20 and ends at 36. Two bytes added there
             // make it 18 long and move the decoded size from byte 40 to 42. In this form the size
             // counts 32 bytes too many, so a value of 10 would fall below zero once they are
             // taken off.
             w.insert(w.begin() + 36, {0, 0});
             Put32(w, 16, 18);
             Put32(w, 42, 10);
             // The RIFF size in these files counts the whole file. It is brought up to date after
             // the insertion so that the decoded size is the one wrong value.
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
        // The call still returns 2, because damage is not noticed while queueing. It shows when
        // the first phrase is taken up, which happens before the call returns, as the two checks
        // below rely on.
        EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0), PhraseOf(PG_EVENT0, 1)}), 2);
        EXPECT_EQ(PhrasePlayStep, 0u);
        EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS) << "as a phrase that cannot start";
        // Runs out the full gap of 25 ticks that the failed phrase left behind. Until then the
        // next phrase would not be taken from the queue.
        for (int tick = 0; tick < 25; ++tick) CommentaryTick();
        EXPECT_EQ(FramesToSound(), 3) << "the next phrase follows";
        // A voice left playing would make the next case report its sound in frame 1.
        StopVoice(CommentaryVoice);
    }
    // The image under this name is a good one and it is in the set, so the name alone is what
    // keeps it from starting.
    names[286] = "9LIVES";
    phrases = {{"P0", tools::CompressedWave(Speech(3000))},
               {"9LIVES", tools::CompressedWave(Speech(3000))}};
    ASSERT_NE(Open(), nullptr);
    SayPhrases(200, {PhraseOf(PG_EVENT0, 0)});
    EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS) << "a name that does not begin with a letter";
}

TEST_F(CommentaryTest, APhraseFileIsPlayedOnlyWhenItsNameBeginsWithALetter) {
    struct Case {
        const char* name;
        bool plays;
    };
    // The refused characters are the direct neighbours of the letters in ASCII: @ comes before A,
    // [ after Z, ` before a and { after z. A comparison that is off by one at any of the four ends
    // would be seen here.
    const Case cases[] = {
        {"A1", true},  {"ZED", true},  {"a1", true},  {"zed", true},
        {"@1", false}, {"[1", false}, {"`1", false}, {"{1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phrases = {{"P0", tools::CompressedWave(Speech(3000))},
                   {c.name, tools::CompressedWave(Speech(3000))}};
        names[286] = c.name;  // event 0's first phrase, not cached
        ASSERT_NE(Open(), nullptr);
        SayPhrases(200, {PhraseOf(PG_EVENT0, 0)});
        if (c.plays) {
            EXPECT_EQ(FramesToSound(), 3);
        } else {
            EXPECT_EQ(SoundState.SpeechGap, SPEECH_GAP_TICKS);
            // Nothing in this test runs the timer, so the gap cannot end, and a phrase that was
            // refused stays silent for all ten frames.
            EXPECT_EQ(FramesToSound(), -1);
        }
        StopVoice(CommentaryVoice);
    }
}

TEST_F(CommentaryTest, ShortPhraseImagesAreRefusedWithoutReadingPastThem) {
    // Each image is a vector of exactly its length, so a read past its end is the sanitizer's.
    const std::vector<uint8_t> good = tools::CompressedWave(Speech(3200));  // 100 blocks
    // The same phrase in the longer header form: two bytes more in the format chunk, with the
    // chunk length, the RIFF size and the moved data size adjusted to match. 3,200 samples decode
    // to 6,400 bytes, so its data size is written as 6,432.
    std::vector<uint8_t> wide = good;  // an 18-byte format chunk: the header is 46 bytes
    wide.insert(wide.begin() + 36, {0, 0});
    Put32(wide, 16, 18);
    Put32(wide, 4, static_cast<uint32_t>(wide.size()));
    Put32(wide, 42, 32 + 6400);
    // The 18-byte form's data size counts 32 bytes more than the samples: 32 is its floor.
    std::vector<uint8_t> wideFloor = wide, wideBelow = wide;
    // At 32 nothing is left after the 32 bytes are taken off, which is an allowed, empty phrase.
    // 31 would wrap round to a huge unsigned number and has to be refused.
    Put32(wideFloor, 42, 32);
    Put32(wideBelow, 42, 31);
    // A header whose RIFF size and data size say it holds no sound: an empty phrase.
    std::vector<uint8_t> bare(good.begin(), good.begin() + 44);
    // Both sizes now agree with a file that ends at its header. Without these two changes the same
    // 44 bytes are refused, because the RIFF size still promises the sound that was cut away.
    Put32(bare, 4, 44);
    Put32(bare, 40, 0);
    // `length` is how many bytes of `from` are handed over, and `decoded` is the expected sound
    // size in bytes. For an image that must be refused, `decoded` is not compared.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* from;
        size_t length;
        bool startable;
        uint32_t decoded;
    };
    const Case cases[] = {
        {"a whole phrase", &good, good.size(), true, 6400},
        {"a whole phrase with an 18-byte format chunk", &wide, wide.size(), true, 6400},
        {"23 bytes", &good, 23, false, 0},
        {"one short of the header", &good, 43, false, 0},
        {"the header alone", &good, 44, false, 0},
        {"an empty phrase: the header alone", &bare, 44, true, 0},
        {"an 18-byte format chunk in 44 bytes", &wide, 44, false, 0},
        {"an 18-byte format chunk in 45 bytes", &wide, 45, false, 0},
        {"an 18-byte format chunk's data size at its floor", &wideFloor, wide.size(), true, 0},
        {"an 18-byte format chunk's data size below it", &wideBelow, wide.size(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image(c.from->begin(),
                                         c.from->begin() + static_cast<std::ptrdiff_t>(c.length));
        uint32_t header = 0, riffSize = 0, decoded = 0;
        EXPECT_EQ(CheckPhraseImage(image.data(), static_cast<uint32_t>(image.size()), header,
                                   riffSize, decoded),
                  c.startable);
        if (c.startable) {
            // The size comes from the header and not from the number of blocks present: the image
            // at its floor still carries all 100 blocks, yet it has to report 0.
            EXPECT_EQ(decoded, c.decoded);
        }
    }
}

// Counts the per-sample back end's slots that hold a sample.
int BufferSamplesInUse() {
    int n = 0;
    for (const HardwareSample& sample : HardwareSamples) n += sample.Buffers[0] != nullptr ? 1 : 0;
    return n;
}

TEST_F(CommentaryTest, HalfRatePhrasesSpeakAWholeChampionshipInTheSamePool) {
    // Phrases of 0.4 s at 11,025 Hz, each upsampled to 22,050 Hz as it starts: on buffers of their
    // own, and through the mixer piece by piece.
    struct Case {
        // `emulated` selects the device on which each sample has buffers of its own. Without it
        // the default device is used and phrases go through the mixer.
        const char* what;
        bool emulated;
    };
    for (const Case c : {Case{"per-sample buffers", true}, Case{"the mixer", false}}) {
        SCOPED_TRACE(c.what);
        // The device is a global setting, so each round first puts the default back. It must be
        // chosen before the sets are opened, or the phrases would go to the device of the round
        // before.
        host::SetSoundDevice(host::DefaultSoundDevice());
        if (c.emulated) UseEmulatedDevice();
        phrases = {{"P0", tools::CompressedWave(Speech(4410), 11025)}};
        ASSERT_NE(Open(), nullptr);
        // The pool's level once everything is open. Each phrase may borrow pool memory while it is
        // prepared, but has to be back at this level as soon as it sounds. Over 300 phrases even a
        // small remainder would add up.
        uint8_t* const top = Pool.PoolTop;
        int inUse = -1;
        for (int k = 0; k < 300; ++k) {
            ASSERT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, static_cast<uint32_t>(k % 4))}), 1);
            int frames = 0;
            // At most ten frames are allowed. The second call advances the conversion of the
            // sample, which the mixer does piece by piece; without it the phrase would not become
            // ready there.
            while (!CommentaryVoice.Playing && frames++ < 10) {
                ServiceCommentary();
                ConvertNextSamplePiece();
            }
            ASSERT_TRUE(CommentaryVoice.Playing) << "phrase " << k;
            ASSERT_EQ(Pool.PoolTop, top) << "phrase " << k << " kept pool memory";
            // The phrase plays out, the gap after it runs out, the queue is idle again.
            for (int tick = 0; tick < 400 && PhraseQueue.Busy.load() != 0; ++tick) {
                // Steps of 1,024 samples are about 46 ms. The end of the phrase and the end of the
                // gap are not looked for by separate calls here, but have to come about through
                // the timer routine and the service call. Busy falls to 0 after both.
                host::headless::AdvanceSound(1024);
                SoundTimerProc();
                ServiceCommentary();
            }
            ASSERT_EQ(PhraseQueue.Busy.load(), 0) << "phrase " << k << " never ended";
            // One sample at a time: the last phrase's, given back when the next one starts.
            const int now = c.emulated ? BufferSamplesInUse() : 0;
            // The first phrase sets the count to compare with, and -1 marks it as not yet taken.
            // The count includes the sample that the voice still holds after its phrase has ended,
            // so it has to be steady and need not be zero.
            if (inUse < 0) inUse = now;
            ASSERT_EQ(now, inUse) << "phrase " << k;
        }
        StopSound();
    }
}

TEST_F(CommentaryTest, ReopeningTheSetsGivesBackThePhrasesSample) {
    ASSERT_NE(Open(), nullptr);
    // The sound bank has samples of its own, so a phrase's sample is counted on top of this
    // number.
    const int bank = BufferSamplesInUse();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0)}), 1);
        ASSERT_EQ(FramesToSound(), 3);
        EXPECT_EQ(BufferSamplesInUse(), bank + 1) << "the phrase's sample";
        // The sets are opened again while the phrase is still sounding. The voice has to give up
        // its sample in this call, and give it back just once, or the count would differ from the
        // bank's.
        ASSERT_NE(OpenCommentary("CACHE", "COMMENT"), nullptr);
        SetupPhraseGroups(CommentaryIndex, 0);
        EXPECT_EQ(BufferSamplesInUse(), bank) << "the voice let its sample go";
        EXPECT_EQ(CommentaryVoice.OwnsSample, 0);
        // Returns the queue and the player to idle, so that the next round can again expect its
        // phrase in three frames.
        ResetCommentary();
    }
}

TEST_F(CommentaryTest, ThePreloadCachesTheRacesPhrasesUpToItsLimit) {
    ASSERT_NE(Open(), nullptr);
    // Driver 3 in language 0, with pitch mode 2. The mode is what sets the speech pitch checked
    // next: 2 stands for 224.
    PreloadCommentary(3, 26, 0, 2);
    EXPECT_EQ(SpeechPitch, 224);
    // Entry 34 is the last of the 35 driver names. The names are cached for the whole roster,
    // while the forms below are cached for the race's own driver alone.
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
    // Each of these files has 90,044 bytes, so 4 MB, or 4,194,304 bytes, holds 46 of them at most.
    // Fifty are offered, which passes the limit wherever the preload leaves off.
    for (uint32_t e = 300; e < 350; ++e) {
        names[e] = "BIG" + std::to_string(e);
        phrases.push_back({names[e], big});
    }
    // The sets must be opened again to contain the new names and phrases, and this also starts
    // with a cache that holds nothing. The preload then takes its share before the large phrases
    // are added.
    ASSERT_NE(Open(), nullptr);
    PreloadCommentary(3, 26, 0, 0);
    std::string boxesShown = testing_support::BoxesShownBy([] {
        for (uint32_t e = 300; e < 350; ++e) CachePhrase(e, "CACHE");
    });
    EXPECT_NE(boxesShown.find("\"Error\": Exceeded 4Mb Cache - BIG"), std::string::npos)
        << boxesShown;
    // Reaching the limit leaves what is already cached in place: the first large phrase keeps its
    // flag, and the last one has none.
    EXPECT_NE(PhraseEntryValue(300) & PHRASE_CACHED, 0u);
    EXPECT_EQ(PhraseEntryValue(349) & PHRASE_CACHED, 0u);
}

TEST_F(CommentaryTest, APreloadForADriverPastTheRosterTakesTheNearestEndsDriver) {
    // The roster has to be filled before the loop, because the expected team is read from it.
    InitDriverRoster();
    struct Case {
        int32_t driver;
        int32_t named;  // the driver whose forms are cached
    };
    // The roster's drivers are 0 to 34. Anything above takes 34 and anything below takes 0, so 35
    // and 99 both cache the forms of driver 34, and -40 those of driver 0.
    const Case cases[] = {{0, 0}, {34, 34}, {35, 34}, {99, 34}, {-1, 0}, {-40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver " << c.driver);
        // Opening again clears the cached flags of the case before, which would otherwise make a
        // second driver's forms appear cached.
        ASSERT_NE(Open(), nullptr);
        PreloadCommentary(c.driver, 26, 0, 0);
        for (const PhraseGroup g :
             {PG_DRIVER_FORM_A, PG_DRIVER_FORM_D, PG_DRIVER_FORM_B, PG_DRIVER_FORM_C})
            for (int32_t k = 0; k < 35; ++k)
                EXPECT_EQ((PhraseOf(g, static_cast<uint32_t>(k)) & PHRASE_CACHED) != 0,
                          k == c.named)
                    << "group " << int{g} << " entry " << k;
        // Nothing of the group after the last form.
        EXPECT_EQ(PhraseEntryValue(175) & PHRASE_CACHED, 0u);
        // The team is looked up for the driver actually used, not the one asked for. A request for
        // driver 99 must cache the team of driver 34.
        const uint32_t team = DriverRoster[c.named].Team;
        EXPECT_NE(PhraseOf(PG_TEAM_FORM_A, team) & PHRASE_CACHED, 0u);
        EXPECT_NE(PhraseOf(PG_TEAM_FORM_B, team) & PHRASE_CACHED, 0u);
    }
}

TEST_F(CommentaryTest, ThePreloadListEndsWhereItsGroupsEnd) {
    struct Case {
        int32_t language;
        // Entry numbers of the index, in the layout of the case's language. They are the first and
        // last entries of the cached runs, and entries that must stay uncached just outside them.
        std::vector<uint32_t> cached, uncached;
    };
    // The connectors: 13 of each, also in the fifth language, where each group has 15; the whole
    // groups around them, and their neighbours outside the list.
    const Case cases[] = {
        {0,
         {508, 520, 521, 533, 342, 345, 358, 423, 436, 443, 455, 489, 507, 645, 656, 673, 674},
         {534, 346, 359, 419, 657}},
        {3, {670}, {645, 656}},
        {5, {456, 468, 471, 483, 310, 437, 455, 596, 607}, {469, 470, 484, 485, 486, 311, 608}},
    };
    // In language 0 the connector groups begin at 508 and 521, so 13 of each are 508 to 520 and
    // 521 to 533. In language 5 they begin at 456 and 471 and hold 15 each, so 469, 470, 484 and
    // 485 belong to the groups but stay uncached. Language 3 shares the layout of language 0, yet
    // its list leaves out 645 and 656.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        ASSERT_NE(Open(), nullptr);
        // The preload finds its phrases through the group table, so the table must be in the
        // layout of the language that is then passed to it.
        SetupPhraseGroups(CommentaryIndex, c.language);
        PreloadCommentary(3, 26, c.language, 0);
        for (const uint32_t entry : c.cached)
            EXPECT_NE(PhraseEntryValue(entry) & PHRASE_CACHED, 0u) << entry;
        for (const uint32_t entry : c.uncached)
            EXPECT_EQ(PhraseEntryValue(entry) & PHRASE_CACHED, 0u) << entry;
    }
}

TEST_F(CommentaryTest, TheVoicePitchModeSetsThePitchPhrasesAreSpokenAt) {
    struct Case {
        int32_t mode;
        uint16_t pitch;
    };
    // Compared with the 256 of mode 0, the modes 1 to 4 give three quarters, seven eighths, one
    // and a half times and twice the pitch. Mode 5, past the last of them, falls back to 256.
    for (const Case c : {Case{0, 256}, Case{1, 192}, Case{2, 224}, Case{3, 384}, Case{4, 512},
                         Case{5, 256}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_NE(Open(), nullptr);
        PreloadCommentary(3, 26, 0, c.mode);
        EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0)}), 1);
        ASSERT_EQ(FramesToSound(), 3);
        EXPECT_EQ(CommentaryVoice.Pitch, c.pitch);
        StopVoice(CommentaryVoice);
    }
}

TEST_F(CommentaryTest, WithoutAPreloadPhrasesAreSpokenAtPitch256) {
    // The front end opens the commentary but never preloads it: its phrases keep the pitch the
    // program starts with. (Each case runs in a process of its own, so no earlier preload has
    // set another.)
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 2)}), 1);
    ASSERT_EQ(FramesToSound(), 3);
    EXPECT_EQ(CommentaryVoice.Pitch, 256);
}

TEST_F(CommentaryTest, APhraseOnTheMixersFirstSlotIsSpoken) {
    // A bank of no samples leaves the mixer's slot 0 to the first phrase: its sample id is 0.
    WriteBank({});
    host::SetSoundDevice(host::DefaultSoundDevice());
    ASSERT_NE(Open(), nullptr);
    // Makes sure the condition for the test holds. With any sample in the bank, the phrase would
    // get another slot and the check of id 0 would prove nothing.
    ASSERT_EQ(BankVoiceCount, 0);
    EXPECT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0)}), 1);
    for (int frame = 0; frame < 10 && !CommentaryVoice.Playing; ++frame) {
        ServiceCommentary();
        ConvertNextSamplePiece();
    }
    ASSERT_TRUE(CommentaryVoice.Playing);
    // 0 is a proper sample id here. Code that took it for "no sample" would skip the phrase and
    // start the gap instead, which the last check rules out.
    EXPECT_EQ(CommentaryVoice.SampleId, 0u);
    EXPECT_NE(SoundState.SpeechGap, SPEECH_GAP_TICKS) << "started, not skipped";
}

TEST_F(CommentaryTest, OnlyLanguagesOneToFiveLookForSetsOfTheirOwn) {
    // Language 0's index names its phrases P<n>; the sets of languages 5 and 6 hold indexes of
    // their own, F<n> and S<n>. Event 31's third phrase is entry 248 (language 5: 232).
    ASSERT_NE(Open(), nullptr);
    std::vector<std::string> five, six;
    for (uint32_t e = 0; e < names.size(); ++e) {
        five.push_back("F" + std::to_string(e));
        six.push_back("S" + std::to_string(e));
    }
    for (const auto& [set, index] : {std::pair{"CACHE5", &five}, std::pair{"CACHE6", &six}}) {
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), set,
                                            {{"comment.wnt", tools::PhraseIndexFile(*index)},
                                             {"LOOKUP.DAT", tools::SpeechDeltaTableFile()}}));
    }
    // These sets have to exist for the language to be complete, but their content does not matter,
    // as the test looks up names and plays nothing.
    for (const char* set : {"COMMENT5", "COMMENT6"})
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), set, {{"X", {1}}}));
    struct Case {
        int32_t language;
        const char* spoken;  // the name of event 31's third phrase
    };
    // Event 31 begins at 230 in language 5 and at 246 otherwise. Language 6 has sets in the
    // directory and must still use language 0's index. Language 4 has none and falls back to it.
    // The order also covers leaving language 5 and coming back to it.
    const Case cases[] = {{5, "F232"}, {6, "P248"}, {5, "F232"}, {4, "P248"}, {0, "P248"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        // The index passed in is the one left by the case before. The call may replace
        // CommentaryIndex, so the pointer is read again afterwards and not kept in a local
        // variable.
        SetupPhraseGroups(CommentaryIndex, c.language);
        ASSERT_NE(CommentaryIndex, nullptr);
        EXPECT_STREQ(PhraseName(PhraseOf(PG_EVENT31, 2)), c.spoken);
    }
}

// --- Commentary events --------------------------------------------------------------------

class CommentaryEventsTest : public CommentaryTest {
protected:
    // Cars 0 and 1 get different drivers, so that a queued name shows which car it was taken from.
    // The player is held last, after the reset, so that what the events queue stays there to be
    // read.
    void SetUp() override {
        CommentaryTest::SetUp();
        ASSERT_NE(Open(), nullptr);
        StartEventRace(1234);
        Cars[0].Driver = 7;
        Cars[1].Driver = 12;
        ResetCommentary();
        Hold();
    }
    void TearDown() override {
        // The tests change the session, the start stage and the sound setting in these globals.
        // They are cleared so that nothing carries over into a later test.
        GameVars = GameVarsBlock{};
        CommentaryTest::TearDown();
    }
    // The values queued, in order, with their priorities.
    static std::vector<std::pair<uint32_t, int>> Queued() {
        // The same walk round the ring as in Priorities, which leaves out Head's own slot.
        std::vector<std::pair<uint32_t, int>> out;
        for (uint8_t i = (PhraseQueue.Head + 1) & 7; i != PhraseQueue.Tail; i = (i + 1) & 7)
            out.emplace_back(PhraseQueue.Slots[i].Value, PhraseQueue.Slots[i].Priority);
        return out;
    }
};

// The phrases of events 18 and 19: the start list is entries 2 and 3 of the first session
// group and 0 and 1 of the second; the first-lap list entries 0 and 1 of the first and 0 and 3
// of the third.
TEST_F(CommentaryEventsTest, TheStartAndFirstLapListsTakeTheirSessionPhrases) {
    const uint32_t start[4] = {PhraseOf(PG_SESSION_PHRASES_A, 2), PhraseOf(PG_SESSION_PHRASES_A, 3),
                               PhraseOf(PG_SESSION_PHRASES_B, 0), PhraseOf(PG_SESSION_PHRASES_B, 1)};
    const uint32_t firstLap[4] = {
        PhraseOf(PG_SESSION_PHRASES_A, 0), PhraseOf(PG_SESSION_PHRASES_A, 1),
        PhraseOf(PG_SESSION_PHRASES_C, 0), PhraseOf(PG_SESSION_PHRASES_C, 3)};
    for (int i = 0; i < 4; ++i) {
        // 0 means no phrase. Two lookups that both failed would be equal, so the comparisons below
        // mean something only when the expected values are not 0.
        ASSERT_NE(start[i], 0u) << i;
        ASSERT_NE(firstLap[i], 0u) << i;
        EXPECT_EQ(StartList[i], start[i]) << i;
        EXPECT_EQ(FirstLapList[i], firstLap[i]) << i;
    }
    EXPECT_NE(StartList[1], PhraseOf(PG_SESSION_PHRASES_A, 4)) << "the group's entries differ";
}

TEST_F(CommentaryEventsTest, ThePendingListHolds64Events) {
    for (int car = 0; car < 64; ++car) {
        // The cool-down belongs to the event and not to the car, so without this the second car
        // would already be refused. It is cleared once more before the 65th call, which leaves the
        // full list as the reason for that refusal.
        CommentaryEvents[20].Cooldown = 0;
        ASSERT_EQ(RaiseCommentaryEvent(20, car, 0), 1) << car;
    }
    CommentaryEvents[20].Cooldown = 0;
    EXPECT_EQ(RaiseCommentaryEvent(20, 64, 0), 0) << "the 65th";
    EXPECT_EQ(PendingEventCount, 64u);
}

TEST_F(CommentaryEventsTest, AnEventIsPendingOncePerCarAndThenCoolsDown) {
    EXPECT_EQ(RaiseCommentaryEvent(20, 0, 0), 1);
    EXPECT_EQ(RaiseCommentaryEvent(20, 0, 0), 0) << "already pending for this car";
    EXPECT_EQ(RaiseCommentaryEvent(20, 1, 0), 0) << "the cool-down";
    EXPECT_EQ(PendingEventCount, 1u);
    UpdateEventHandler();
    EXPECT_EQ(PendingEventCount, 0u);
    ASSERT_FALSE(Queued().empty());
    // The remark comes last in the queue and carries 96, the priority in the row of event 20.
    EXPECT_EQ(Queued().back().second, 96);

    // Once the race is over for the commentary only the finish events 11 to 14 are raised.
    CommentaryRaceOver = 1;
    ClearPendingEvents();
    EXPECT_EQ(RaiseCommentaryEvent(20, 0, 0), 0);
    // 10 and 15 lie directly outside the range and 11 and 14 are its ends. Event 12 is left out,
    // so that its refusal further down comes from the sound setting and not from a running
    // cool-down.
    for (const auto& [event, raised] :
         {std::pair{10, 0}, std::pair{11, 1}, std::pair{14, 1}, std::pair{15, 0}})
        EXPECT_EQ(RaiseCommentaryEvent(event, 0, 0), raised) << event;
    GameVars.Sound = RACE_AUDIO_MUSIC;
    EXPECT_EQ(RaiseCommentaryEvent(12, 0, 0), 0) << "no commentary";
}

TEST_F(CommentaryEventsTest, OnlyEventsZeroTo43AreRaised) {
    struct Case {
        int32_t event;
        int32_t raised;
    };
    for (const Case c : {Case{-1, 0}, Case{44, 0}, Case{45, 0}, Case{255, 0}, Case{43, 1}}) {
        ClearPendingEvents();
        EXPECT_EQ(RaiseCommentaryEvent(c.event, 0, 0), c.raised) << c.event;
        EXPECT_EQ(PendingEventCount, static_cast<uint32_t>(c.raised)) << c.event;
    }
}

TEST_F(CommentaryEventsTest, EveryEventIsRaisedWithThePriorityLifetimeAndCoolDownOfItsRow) {
    // `lifetime` is copied into the pending event, and `reload` is what the event's cool-down
    // counter is set to when it is raised.
    struct Row {
        uint8_t flags, priority;
        uint16_t lifetime, reload;
    };
    // The event table, event 0 to 43.
    const Row rows[COMMENTARY_EVENT_COUNT] = {
        {0x54, 127, 10, 400}, {0x5D, 63, 2, 5},    {0x5D, 63, 5, 100},    {0x5C, 127, 10, 300},
        {0x36, 127, 2, 10},   {0x33, 63, 5, 400},  {0x13, 63, 5, 40},     {0x5C, 200, 10, 4000},
        {0x5C, 127, 5, 30},   {0x5C, 127, 5, 30},  {0x5C, 200, 10, 4000}, {0x32, 255, 5, 30},
        {0x32, 255, 5, 30},   {0x32, 255, 5, 30},  {0x50, 255, 5, 30},    {0x10, 255, 5, 30},
        {0x10, 255, 5, 30},   {0x08, 63, 10, 400}, {0x36, 127, 5, 30},    {0x10, 127, 5, 30},
        {0x16, 96, 5, 300},   {0x14, 96, 5, 300},  {0x36, 127, 5, 30},    {0x36, 127, 5, 30},
        {0x36, 127, 5, 30},   {0x36, 255, 5, 30},  {0x10, 255, 5, 30},    {0x10, 255, 5, 30},
        {0x50, 160, 5, 30},   {0x30, 160, 5, 30},  {0x5D, 127, 3, 800},   {0x18, 208, 5, 30},
        {0x10, 208, 5, 30},   {0x10, 208, 5, 30},  {0x36, 208, 5, 30},    {0x54, 208, 5, 30},
        {0x10, 212, 5, 30},   {0x36, 250, 5, 30},  {0x55, 63, 2, 60},     {0x59, 224, 5, 120},
        {0xC4, 254, 20, 40},  {0xA6, 63, 20, 100}, {0x32, 254, 20, 100},  {0x50, 254, 10, 30000},
    };
    for (int32_t e = 0; e < static_cast<int32_t>(COMMENTARY_EVENT_COUNT); ++e) {
        SCOPED_TRACE(e);
        const Row& row = rows[e];
        ClearPendingEvents();
        // Set back for each event, so that the value read below is the change made by this one
        // event.
        Excitement = 0;
        // Car 1 and mask 5 differ from 0 and from each other, so a field that was not filled in or
        // was swapped would show.
        ASSERT_EQ(RaiseCommentaryEvent(e, 1, 5), 1);
        ASSERT_EQ(PendingEventCount, 1u);
        const PendingEvent& p = PendingEvents[0];
        EXPECT_EQ(p.Event, e);
        EXPECT_EQ(p.Priority, row.priority);
        EXPECT_EQ(p.Lifetime, row.lifetime);
        EXPECT_EQ(p.Car, 1);
        EXPECT_EQ(p.VariantMask, 5);
        EXPECT_EQ(CommentaryEvents[e].Flags, row.flags);
        // Raised once the race is under way: bit 5 excites by 64, else bit 6 calms by 128.
        EXPECT_EQ(Excitement, (row.flags & 0x20) ? 64 : (row.flags & 0x40) ? -128 : 0);
        // It cannot be raised again, for another car either, until its cool-down has run out.
        EXPECT_EQ(CommentaryEvents[e].Cooldown, row.reload);
        ClearPendingEvents();
        // One frame left is still a running cool-down. The list is empty and the car is a
        // different one, so nothing else can refuse the event.
        CommentaryEvents[e].Cooldown = 1;
        EXPECT_EQ(RaiseCommentaryEvent(e, 0, 0), 0);
    }
}

TEST_F(CommentaryEventsTest, ANamedEventGoesThroughTheNamingFormsOfTheDriverAndTheTeam) {
    // Not wide naming: forms 3 (driver C), 4 (driver D), 5 (team B, by the driver's team), then
    // 3 again.
    const uint32_t team = DriverRoster[12].Team;
    const uint32_t expected[] = {PhraseOf(PG_DRIVER_FORM_C, 12), PhraseOf(PG_DRIVER_FORM_D, 12),
                                 PhraseOf(PG_TEAM_FORM_B, team), PhraseOf(PG_DRIVER_FORM_C, 12)};
    // The naming counter belongs to the car and is not reset between the rounds, so each round
    // takes the next form. Driver 12 is the driver of car 1.
    for (const uint32_t name : expected) {
        // Event 17 starts a cool-down of 400 and is still raised in each of the four rounds, so
        // after this call it can be raised again at once.
        ClearPendingEvents();
        ClearPhraseQueue();
        Hold();
        ASSERT_EQ(RaiseCommentaryEvent(17, 1, 0), 1);
        UpdateEventHandler();
        EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, int>>{{name, 63}}));
    }
}

TEST_F(CommentaryEventsTest, OfTwoEventsOfOnePriorityTheLaterIsSpokenFirst) {
    UpdateCommentaryHook = nullptr;
    ASSERT_EQ(RaiseCommentaryEvent(15, 0, 0), 1);
    ASSERT_EQ(RaiseCommentaryEvent(16, 0, 0), 1);  // both 255
    UpdateEventHandler();
    ASSERT_EQ(Queued().size(), 1u);
    bool sixteen = false, fifteen = false;
    // Which of the event's four variants is said is not fixed, so a match with any of them counts.
    for (uint32_t k = 0; k < 4; ++k) {
        sixteen |= Queued()[0].first == PhraseOf(PG_EVENT16, k);
        fifteen |= Queued()[0].first == PhraseOf(PG_EVENT15, k);
    }
    EXPECT_TRUE(sixteen && !fifteen) << "a remark of event 16";
    // One update speaks one event. The other one stays in the list and waits for a later frame.
    EXPECT_EQ(PendingEventCount, 1u);
    EXPECT_EQ(PendingEvents[0].Event, 15);
}

TEST_F(CommentaryEventsTest, TheExcitementSettlesEverySixteenthFrame) {
    UpdateCommentaryHook = nullptr;
    struct Case {
        int16_t before;
        bool somebodyBehind;
        int16_t after;  // at the 16th frame
    };
    // One step toward 0, and 8 more while nobody is right behind the viewed car and the
    // excitement is above -96.
    const Case cases[] = {{100, false, 91},  {100, true, 99}, {-90, false, -97}, {-96, false, -103},
                          {-97, false, -96}, {0, false, -8},  {-200, true, -199}};
    // The step toward 0 comes first and the comparison with -96 after it. From -96 the step gives
    // -95, which is above the limit, so 8 more are taken and the result is -103. From -97 it gives
    // -96, which is not above it, and the value stays there.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << (c.somebodyBehind ? ", followed" : ""));
        ResetEventState();  // the frame counter at 20
        GameVars.ViewedCar = 0;
        GameVars.NumCars = 2;
        // AheadCar names the car directly in front, and 255 means none. With 0 here, car 1 follows
        // the viewed car 0.
        Cars[1].AheadCar = c.somebodyBehind ? 0 : 255;
        Cars[0].AheadCar = 255;
        Excitement = c.before;
        // The counter starts at 20, so frames 21 to 31 must leave the value alone and 32, the next
        // multiple of 16, changes it.
        for (uint32_t frame = 21; frame < 32; ++frame) {
            UpdateEventHandler();
            ASSERT_EQ(Excitement, c.before) << frame;
        }
        UpdateEventHandler();  // frame 32
        EXPECT_EQ(Excitement, c.after);
    }
}

TEST_F(CommentaryEventsTest, EventSeventeenSaysOnlyTheName) {
    ASSERT_EQ(RaiseCommentaryEvent(17, 1, 0), 1);
    UpdateEventHandler();
    // Not wide naming: form 0 becomes form 3, the driver form C of driver 12.
    EXPECT_EQ(Queued(),
              (std::vector<std::pair<uint32_t, int>>{{PhraseOf(PG_DRIVER_FORM_C, 12), 63}}));
    // Form 3 has been used, so the counter already points at form 4 for the next time this car is
    // named.
    EXPECT_EQ(CarNamingCounter[1], 4);
}

TEST_F(CommentaryEventsTest, EventFortyOneSaysAConnectorAloneAtPriorityEight) {
    ASSERT_EQ(RaiseCommentaryEvent(41, 0, 0), 1);
    UpdateEventHandler();
    EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, int>>{{PhraseOf(PG_CONNECTOR_A, 1), 8}}));
    // The next connector of its kind is due four tries later: until then it stays pending.
    ClearPhraseQueue();
    Hold();
    CommentaryEvents[41].Cooldown = 0;
    ASSERT_EQ(RaiseCommentaryEvent(41, 0, 0), 1);
    int frames = 0;
    while (Queued().empty() && frames < 10) {
        UpdateEventHandler();
        ++frames;
    }
    // The event has to survive three updates in which no connector is due and is spoken in the
    // fourth, with the next connector in the sequence.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, int>>{{PhraseOf(PG_CONNECTOR_A, 2), 8}}));
}

TEST_F(CommentaryEventsTest, CrashesTakeTheOtherConnectorsInTurnRoundTheirCycle) {
    // Event 40 says a connector of the narrow kind alone, taken in sequence: entries 0 to 9 of
    // the second connector group, round again; in language 5 round 14 entries, 9 said for 8.
    // Event 41 says one of the wide kind: entries 1 to 12 of the first group, in language 5
    // entries 0 to 14.
    struct Case {
        int event;
        int32_t language;
        std::vector<uint32_t> entries;
    };
    const Case cases[] = {
        {40, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}},
        {40, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}},
        {40, 5, {0, 1, 2, 3, 4, 5, 6, 7, 9, 9, 10, 11, 12, 13, 0, 1}},
        {41, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}},
        {41, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}},
    };
    // In language 5 the sequence of event 40 has 14 steps, 0 to 13, although the group holds 15
    // entries. Step 8 says entry 9, so 9 is heard twice in a row and 8 not at all. Event 41 uses
    // all 15 entries of its group there, but starts at entry 1 in the other languages.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << ", language " << c.language);
        SetupPhraseGroups(CommentaryIndex, c.language);
        StartEventRace(1234);  // a new session: the sequence starts again
        const PhraseGroup group = c.event == 40 ? PG_CONNECTOR_B : PG_CONNECTOR_A;
        for (size_t n = 0; n < c.entries.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "call " << n + 1);
            ClearPendingEvents();
            ClearPhraseQueue();
            Hold();
            CommentaryEvents[c.event].Cooldown = 0;
            ASSERT_EQ(RaiseCommentaryEvent(c.event, 1, 0), 1);
            // Until a connector of its kind is due the event waits in the list.
            for (int frame = 0; frame < 4 && Queued().empty(); ++frame) UpdateEventHandler();
            // A connector said alone is queued at 8, whatever the event's row says: event 40 has
            // 254 there and event 41 has 63.
            EXPECT_EQ(Queued(),
                      (std::vector<std::pair<uint32_t, int>>{{PhraseOf(group, c.entries[n]), 8}}));
        }
    }
}

TEST_F(CommentaryEventsTest, ConnectorsAtRandomComeFromTheFirst13OrInLanguage5The15) {
    // Event 4 (wide naming) takes its connector from the first group, event 3 from the second.
    struct Case {
        int event;
        int32_t language;
        uint32_t entries;
    };
    for (const Case c : {Case{4, 0, 13}, Case{3, 0, 13}, Case{4, 5, 15}, Case{3, 5, 15}}) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << ", language " << c.language);
        SetupPhraseGroups(CommentaryIndex, c.language);
        const PhraseGroup group = c.event == 4 ? PG_CONNECTOR_A : PG_CONNECTOR_B;
        std::set<uint32_t> heard;
        int connectors = 0, first = 0;
        for (int n = 0; n < 1600; ++n) {
            ClearPendingEvents();
            ClearPhraseQueue();
            Hold();
            CommentaryEvents[c.event].Cooldown = 0;
            ASSERT_EQ(RaiseCommentaryEvent(c.event, 1, 0), 1);
            UpdateEventHandler();
            // The search covers 20 entries, more than either group holds, so a phrase taken from
            // beyond the group's end is also recorded and makes the sets differ.
            const auto queued = Queued();
            for (size_t at = 0; at < queued.size(); ++at)
                for (uint32_t k = 0; k < 20; ++k)
                    if (queued[at].first == PhraseOf(group, k)) {
                        heard.insert(k);
                        ++connectors;
                        if (at == 0) ++first;
                    }
        }
        // The sets must be equal, so the test fails for an entry that is not said in 1,600 rounds
        // as well as for one too many.
        std::set<uint32_t> expected;
        for (uint32_t k = 0; k < c.entries; ++k) expected.insert(k);
        EXPECT_EQ(heard, expected);
        // Event 3 names its car: the connector comes before or after the name at even chance.
        if (c.event == 3) {
            // The bounds leave room for chance round one half: of 800 connectors, between 300 and
            // 500 have to come before the name.
            EXPECT_GT(first, connectors * 3 / 8) << connectors;
            EXPECT_LT(first, connectors * 5 / 8) << connectors;
        }
    }
}

TEST_F(CommentaryEventsTest, NoEventNamesACarInPractice) {
    GameVars.Session = SESSION_PRACTICE;
    // The events are set up for a particular session, so they have to be filled again after the
    // session has changed.
    FillSessionEvents();
    for (const int event : {3, 10, 17, 39}) {
        ClearPendingEvents();
        ClearPhraseQueue();
        Hold();
        // The result is not checked, since an event may well be refused in practice. What counts
        // is that no form of driver 7, who drives car 0, reaches the queue.
        RaiseCommentaryEvent(event, 0, 0);
        UpdateEventHandler();
        for (const auto& [value, priority] : Queued())
            for (const PhraseGroup form :
                 {PG_DRIVER_FORM_A, PG_DRIVER_FORM_B, PG_DRIVER_FORM_C, PG_DRIVER_FORM_D})
                EXPECT_NE(value, PhraseOf(form, 7)) << event;
    }
}

TEST_F(CommentaryEventsTest, ExcitementStopsAtItsLimit) {
    Excitement = 4090;
    ASSERT_EQ(RaiseCommentaryEvent(4, 0, 0), 1);  // flag 5
    // The limit is tested before the step and not after it. 4,090 is still below it, so the full
    // 64 are added and the value ends at 4,154. From there the next exciting event changes
    // nothing. Downwards, -4,090 less 128 gives -4,218 in the same way.
    EXPECT_EQ(Excitement, 4154);
    ASSERT_EQ(RaiseCommentaryEvent(22, 0, 0), 1);
    EXPECT_EQ(Excitement, 4154);
    Excitement = -4090;
    ASSERT_EQ(RaiseCommentaryEvent(28, 0, 0), 1);  // flag 6
    EXPECT_EQ(Excitement, -4218);
    ASSERT_EQ(RaiseCommentaryEvent(14, 0, 0), 1);
    EXPECT_EQ(Excitement, -4218);
    GameVars.StartStage = 3;  // before the race is under way nothing moves it
    Excitement = 0;
    ASSERT_EQ(RaiseCommentaryEvent(23, 0, 0), 1);
    EXPECT_EQ(Excitement, 0);
}

TEST_F(CommentaryEventsTest, ASustainedEventWaitsForItsCoolDownAndThenRests) {
    int spokenAt = -1;
    for (int frame = 0; frame < 400 && spokenAt < 0; ++frame) {
        // Raised anew in each frame, as a lasting situation would do. The result is ignored
        // because the call is refused while the event is already pending.
        RaiseCommentaryEvent(38, 0, 0);
        UpdateEventHandler();
        if (!Queued().empty()) spokenAt = frame;
    }
    EXPECT_EQ(spokenAt, 60) << "pending while its counter runs from 60 to 0";
    EXPECT_EQ(CommentaryEvents[38].Cooldown, 239);
    int refused = 0;
    // Each refusal is followed by one frame, so the number of refusals is the number of frames the
    // rest lasts. The 239 left on the counter when the event was spoken have to run down to 0
    // before it is accepted again.
    while (RaiseCommentaryEvent(38, 0, 0) == 0 && refused < 400) {
        UpdateEventHandler();
        ++refused;
    }
    EXPECT_EQ(refused, 239);
}

TEST_F(CommentaryEventsTest, SingleRemarksNeverBorrowTheNextGroupsPhrases) {
    // Other remarks choose among four variants, but the group of event 42 has one entry. Eight
    // rounds give the variants 1 to 3 the chance to turn up, and any of them used as it is would
    // reach into the next group.
    for (int i = 0; i < 8; ++i) {
        ClearPendingEvents();
        ClearPhraseQueue();
        Hold();
        ASSERT_EQ(RaiseCommentaryEvent(42, 0, 0), 1);
        UpdateEventHandler();
        ASSERT_FALSE(Queued().empty());
        EXPECT_EQ(Queued().back().first, PhraseOf(PG_EVENT42, 0));
    }
}

TEST_F(CommentaryEventsTest, AMaskOf16SaysTheFirstThreeVariantsAndRarelyTheFourth) {
    // Event 15: a remark alone, from its own group of four.
    PendingEvent pending{};
    // The event is built by hand and played directly, without the pending list, so neither
    // cool-down nor lifetime limits the 320 plays.
    pending.Event = 15;
    pending.Priority = 255;
    pending.Lifetime = 5;
    pending.VariantMask = 16;
    int said[4] = {};
    constexpr int PLAYS = 320;
    for (int i = 0; i < PLAYS; ++i) {
        ClearPhraseQueue();
        ASSERT_EQ(PlayCommentaryEvent(CommentaryEvents[15], pending), 1);
        const auto queued = Queued();
        ASSERT_EQ(queued.size(), 1u);
        for (uint32_t k = 0; k < 4; ++k)
            if (queued[0].first == PhraseOf(PG_EVENT15, k)) ++said[k];
    }
    EXPECT_EQ(said[0] + said[1] + said[2] + said[3], PLAYS);
    // Three variants sharing 320 plays get about 107 each, and the bound asks for more than 40.
    // The fourth is expected in 320 / 32 / 4, or about 2 to 3 plays, against a bound of 20.
    for (int k = 0; k < 3; ++k) EXPECT_GT(said[k], PLAYS / 8) << "variant " << k;
    // One time in 32 every variant may be said: the fourth in about one of those four.
    EXPECT_LT(said[3], PLAYS / 16);
}

TEST_F(CommentaryEventsTest, TheVariantsComeInTheirFixedOrderAndWrapAfter32) {
    // Each run of four holds every variant once, and no variant follows itself, not even where the
    // list wraps from its last entry, 2, to its first, 0.
    const std::vector<uint32_t> order = {0, 1, 2, 3, 1, 0, 3, 2, 0, 3, 2, 1, 3, 2, 0, 1,
                                         2, 3, 0, 1, 2, 0, 3, 1, 0, 2, 1, 3, 1, 0, 3, 2};
    PhraseVariantCursor = 0;
    std::vector<uint32_t> walked;
    // 34 calls go two past the end of the 32 entries, so the last two must give 0 and 1 again.
    for (int i = 0; i < 34; ++i) walked.push_back(NextPhraseVariant());
    std::vector<uint32_t> expected = order;
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(walked, expected);
}

// Every group's first entry in the two layouts and its entries, in group order.
TEST(PhraseGroupRowsTest, EveryGroupStartsWhereTheIndexLayoutPutsIt) {
    // A group's start cannot be worked out from the group before it. 222 with 4 entries ends at
    // 225, yet the next group begins at 242, and at 226 in language 5. Both starts are therefore
    // written out for each group, as is the count, which differs for the two connector groups: 13
    // and 15.
    const struct {
        uint16_t first, firstLanguage5, count, countLanguage5;
    } rows[] = {
        {0, 0, 35, 35},     {35, 35, 35, 35},   {70, 70, 35, 35},   {105, 105, 35, 35},
        {140, 140, 35, 35}, {175, 175, 35, 35}, {210, 210, 4, 4},   {214, 214, 4, 4},
        {218, 218, 4, 4},   {222, 222, 4, 4},   {242, 226, 4, 4},   {246, 230, 4, 4},
        {250, 234, 4, 4},   {254, 238, 4, 4},   {258, 242, 4, 4},   {262, 246, 4, 4},
        {266, 250, 4, 4},   {270, 254, 4, 4},   {274, 258, 4, 4},   {282, 262, 4, 4},
        {286, 266, 4, 4},   {290, 270, 4, 4},   {318, 274, 4, 4},   {322, 278, 4, 4},
        {326, 282, 4, 4},   {330, 286, 4, 4},   {334, 290, 4, 4},   {338, 294, 4, 4},
        {342, 298, 4, 4},   {346, 302, 4, 4},   {350, 306, 4, 4},   {358, 310, 1, 1},
        {363, 315, 4, 4},   {367, 319, 4, 4},   {371, 323, 4, 4},   {375, 327, 4, 4},
        {379, 331, 4, 4},   {383, 335, 4, 4},   {387, 339, 4, 4},   {391, 343, 4, 4},
        {395, 347, 4, 4},   {399, 351, 4, 4},   {403, 355, 4, 4},   {407, 359, 4, 4},
        {411, 363, 8, 8},   {419, 367, 4, 4},   {423, 371, 7, 7},   {437, 385, 7, 7},
        {444, 392, 6, 6},   {450, 398, 6, 6},   {456, 404, 4, 4},   {460, 408, 4, 4},
        {464, 412, 26, 26}, {490, 438, 6, 6},   {496, 444, 6, 6},   {502, 450, 6, 6},
        {508, 456, 13, 15}, {521, 471, 13, 15}, {534, 486, 17, 17}, {551, 503, 17, 17},
        {568, 521, 17, 17}, {585, 539, 17, 17}, {615, 570, 13, 13}, {628, 583, 13, 13},
        {645, 596, 1, 1},   {646, 597, 1, 1},   {647, 598, 1, 1},   {648, 599, 1, 1},
        {649, 600, 1, 1},   {650, 601, 1, 1},   {651, 602, 1, 1},   {652, 603, 1, 1},
        {653, 604, 1, 1},   {654, 605, 1, 1},   {655, 606, 1, 1},   {656, 607, 1, 1},
        {657, 608, 13, 13}, {670, 621, 1, 1},   {671, 622, 1, 1},   {672, 623, 1, 1},
        {674, 625, 1, 1},
    };
    // Equal lengths make sure that a group added to the table cannot go unchecked, and that the
    // loop stays within both tables.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(PHRASE_GROUP_COUNT));
    for (size_t g = 0; g < std::size(rows); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(PHRASE_GROUP_ROWS[g].first, rows[g].first);
        EXPECT_EQ(PHRASE_GROUP_ROWS[g].firstLanguage5, rows[g].firstLanguage5);
        EXPECT_EQ(PHRASE_GROUP_ROWS[g].count, rows[g].count);
        EXPECT_EQ(PHRASE_GROUP_ROWS[g].countLanguage5, rows[g].countLanguage5);
    }
}

}  // namespace
