// The software mixer: slots, channels and their requests, the active list, ends and reports,
// the deferred conversion, the block due against the write cursor, and the blocks it writes.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "sound/mix_loops.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

constexpr uint32_t BLOCK_BYTES = 4096;  // 16-bit stereo

std::vector<int32_t> gEnded;
void RecordEnd(int32_t channel) {
    gEnded.push_back(channel);
}

class MixerTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
        StartSoundOutput();
        gEnded.clear();
    }
    void TearDown() override {
        FailMixAllocations(0);
        ShutdownSoundDriver();
        testing_support::SoundTest::TearDown();
    }
    // A sample of these 16-bit samples; its id.
    int32_t Load(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> wave = tools::WaveImage(samples);
        uint8_t* image = wave.data();
        return LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    }
    int32_t LoadFrames(uint32_t frames) { return Load(testing_support::Tone(frames, 40, 9000)); }
    // Moves the output on until the next block is due, then runs the pass.
    void NextBlock() {
        const uint32_t due = MixPosition;
        for (int i = 0; i < 4096; ++i) {
            uint32_t write = 0;
            MixStreamBuffer->GetCurrentPosition(nullptr, &write);
            if ((due + MIX_BUFFER_BYTES - write) % MIX_BUFFER_BYTES < BLOCK_BYTES) break;
            host::headless::AdvanceSound(64);
        }
        MixNextBlock();
        ASSERT_NE(MixPosition, due) << "the block was not due";
    }
    // The channel numbers of the active list, head first.
    static std::vector<int> List() {
        std::vector<int> out;
        for (const MixChannel* ch = MixActiveList; ch; ch = ch->next)
            out.push_back(ch->channelNumber);
        return out;
    }
    // The 16-bit stereo block that was written last.
    std::vector<int16_t> LastBlock() {
        const uint32_t at = (MixPosition + MIX_BUFFER_BYTES - BLOCK_BYTES) % MIX_BUFFER_BYTES;
        void* first = nullptr;
        uint32_t bytes = 0;
        EXPECT_EQ(MixStreamBuffer->Lock(at, BLOCK_BYTES, &first, &bytes, nullptr, nullptr, 0),
                  host::SOUND_OK);
        std::vector<int16_t> out(BLOCK_BYTES / 2);
        std::memcpy(out.data(), first, BLOCK_BYTES);
        MixStreamBuffer->Unlock(first, 0, nullptr, 0);
        return out;
    }
};

TEST_F(MixerTest, SlotsRunOutAndFreedOnesComeBack) {
    for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(LoadFrames(10), i);
    EXPECT_EQ(LoadFrames(10), -5);
    EXPECT_EQ(UnloadSample(40), 0);
    EXPECT_EQ(UnloadSample(40), 1);  // no longer in use
    EXPECT_EQ(LoadFrames(10), 40);
    FailMixAllocations(1);
    EXPECT_EQ(UnloadSample(41), 0);
    EXPECT_EQ(LoadFrames(10), -6);  // no memory for the stored codes
}

TEST_F(MixerTest, FreeingASlotBeyondTheTableIsRefused) {
    for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(LoadFrames(10), i);
    for (const int32_t slot : {128, 200, 255, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(FreeMixSample(slot), 1);
    }
    for (const int32_t id : {128, 255}) EXPECT_EQ(UnloadSample(id), 1) << id;
    for (const SampleSlot& slot : MixSlots) EXPECT_NE(slot.data, nullptr);
    EXPECT_EQ(LoadFrames(10), -5) << "every slot is still taken";
}

TEST_F(MixerTest, ChannelStartsAndTheirErrors) {
    const int32_t id = LoadFrames(2000);
    struct Case {
        int32_t slot;
        int32_t result;
    };
    // Empty slots give -3; slots past the 128 of the table -1.
    for (const Case c : {Case{7, -3}, Case{127, -3}, Case{128, -1}, Case{200, -1}, Case{255, -1}}) {
        EXPECT_EQ(PlaySample(c.slot, 255, 15, 15, 256, 0), c.result) << "slot " << c.slot;
        EXPECT_EQ(StartMixChannel(c.slot, 255, 15, 15, 256, 0), c.result) << "slot " << c.slot;
    }
    FailMixAllocations(1);
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 256, 0), -10);
    for (int32_t i = 0; i < 16; ++i) ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, 0), i);
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 256, 0), -2);  // the 17th
}

TEST_F(MixerTest, TheActiveListKeepsPriorityChannelsFirstAndTheNewestNext) {
    const int32_t id = LoadFrames(30000);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_LOOP), i);
    NextBlock();
    EXPECT_EQ(List(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    // A ninth is mixed in front; the oldest falls silent and holds its position.
    ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_LOOP), 8);
    NextBlock();
    EXPECT_EQ(List(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(MixChannels[8].record->position, MIX_BLOCK_FRAMES);
    EXPECT_EQ(MixChannels[1].record->position, 2 * MIX_BLOCK_FRAMES);
    EXPECT_EQ(MixChannels[0].record->position, MIX_BLOCK_FRAMES);
    // Priority channels go first, in the order they were started.
    StopChannel(2);
    StopChannel(3);
    NextBlock();
    ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_PRIORITY), 2);
    ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_PRIORITY), 3);
    NextBlock();
    EXPECT_EQ(List(), (std::vector<int>{2, 3, 8, 7, 6, 5, 4, 1, 0}));
    EXPECT_EQ(MixChannels[2].record->position, MIX_BLOCK_FRAMES);
}

TEST_F(MixerTest, EndsAreReportedAndChannelsFreedByTheirKind) {
    SetSampleEndCallback(RecordEnd);
    const int32_t looping = LoadFrames(1500);
    const int32_t shortOne = LoadFrames(300);
    ASSERT_EQ(PlaySample(looping, 255, 15, 15, 256, PLAY_LOOP), 0);
    ASSERT_EQ(PlaySample(shortOne, 255, 15, 15, 256, 0), 1);  // kept
    PlaySampleOnce(shortOne, 255, 15, 15, 256, PLAY_LOOP);    // channel 2, never loops
    NextBlock();
    EXPECT_EQ(gEnded, (std::vector<int32_t>{2, 1}));  // list order: newest first
    EXPECT_EQ(MixChannels[2].record, nullptr);        // the one-shot is freed at its end
    ASSERT_NE(MixChannels[1].record, nullptr);        // the kept one keeps its entry
    EXPECT_EQ(List(), (std::vector<int>{0}));
    EXPECT_EQ(PlaySample(shortOne, 255, 15, 15, 256, 0), 2);  // 1 is not free yet
    gEnded.clear();
    NextBlock();  // the loop wraps: 1024 + 476
    EXPECT_EQ(gEnded, (std::vector<int32_t>{2, 0}));
    StopChannel(1);
    StopChannel(2);
    NextBlock();
    EXPECT_EQ(MixChannels[1].record, nullptr);
    EXPECT_EQ(PlaySample(shortOne, 255, 15, 15, 256, 0), 1);
    gEnded.clear();
    for (int i = 0; i < 3; ++i) NextBlock();
    EXPECT_EQ(std::count(gEnded.begin(), gEnded.end(), 0), 2);  // every wrap, never freed
    EXPECT_NE(MixChannels[0].record, nullptr);
}

TEST_F(MixerTest, ALoopWrapsWithoutASeamAtEveryPitch) {
    // A loop of 2000 samples holding 50 whole turns of a sine: played round and round it is one
    // unbroken tone, so at any pitch it must sound like the same tone recorded long enough never
    // to wrap, its wraps no harder than any other step through it.
    constexpr uint32_t LENGTH = 2000;
    const int32_t loop = Load(testing_support::Tone(LENGTH, 40, 9000));
    const int32_t unbroken = Load(testing_support::Tone(10 * LENGTH, 40, 9000));
    const uint8_t* codes = MixSlots[loop].data;
    // The left output of a sample played from its start for this many blocks.
    auto play = [&](int32_t id, uint32_t pitch, uint8_t flags, uint32_t blocks) {
        std::vector<int32_t> out;
        const int32_t channel = PlaySample(id, 255, 15, 15, static_cast<int32_t>(pitch), flags);
        EXPECT_GE(channel, 0);
        for (uint32_t b = 0; b < blocks; ++b) {
            NextBlock();
            const std::vector<int16_t> block = LastBlock();
            for (uint32_t i = 0; i < MIX_BLOCK_FRAMES; ++i) out.push_back(block[2 * i]);
        }
        StopChannel(channel);
        NextBlock();
        return out;
    };
    auto largestStep = [](const std::vector<int32_t>& out) {
        int32_t most = 0;
        for (size_t k = 1; k < out.size(); ++k)
            most = std::max(most, std::abs(out[k] - out[k - 1]));
        return most;
    };
    for (const uint32_t pitch : {100u, 200u, 255u, 256u, 257u, 300u, 384u, 512u, 700u, 1000u}) {
        SCOPED_TRACE(pitch);
        const uint32_t blocks = (4 * LENGTH * 256 / pitch) / MIX_BLOCK_FRAMES + 2;  // 4 wraps
        const std::vector<int32_t> looped = play(loop, pitch, PLAY_LOOP, blocks);
        const std::vector<int32_t> reference = play(unbroken, pitch, 0, blocks);
        EXPECT_LE(largestStep(looped), largestStep(reference));
        // Frame k reads the sample k x pitch / 256 steps on, counted round the loop.
        uint32_t misread = 0;
        for (uint32_t k = 0; k < looped.size(); ++k) {
            const uint64_t step = uint64_t{k} * pitch >> 8;
            misread += looped[k] != MixSampleTable[31 * MIX_CODES + codes[step % LENGTH]];
        }
        EXPECT_EQ(misread, 0u);
    }
}

TEST_F(MixerTest, SettersChangeOnlyKeptPlayingChannels) {
    const int32_t id = LoadFrames(3000);
    PlaySampleOnce(id, 255, 15, 15, 256, 0);
    SetChannelVolume(0, 100);
    SetChannelPitch(0, 512);
    EXPECT_EQ(MixChannels[0].record->volume, 31);
    EXPECT_EQ(MixChannels[0].record->pitch, 256);
    const int32_t kept = PlaySample(id, 255, 31, 40, 0, 0);
    ASSERT_EQ(kept, 1);
    const MixChannel& ch = *MixChannels[1].record;
    EXPECT_EQ(ch.left, 30);  // levels clamped to 30, pitch to 16
    EXPECT_EQ(ch.right, 30);
    EXPECT_EQ(ch.pitch, 16);
    SetChannelVolume(kept, 100);
    SetChannelPitch(kept, 2000);
    SetChannelPan(kept, 31);
    SetChannelRight(kept, 3);
    SetChannelFlag(kept, PLAY_LOOP, 1);
    EXPECT_EQ(ch.volume, 12);
    EXPECT_EQ(ch.pitch, 1024);
    EXPECT_EQ(ch.left, 30);
    EXPECT_EQ(ch.right, 3);
    EXPECT_TRUE(ch.flags & MIXCH_LOOP);
    StopChannel(-1);  // ignored
    EXPECT_EQ(MixChannels[1].request.load(), MIX_REQ_START);
}

TEST_F(MixerTest, EachPlayFlagSwitchesItsOwnChannelFlag) {
    const int32_t id = LoadFrames(3000);
    const int32_t handle = PlaySample(id, 255, 15, 15, 256, 0);
    ASSERT_EQ(handle, 0);
    MixChannel& ch = *MixChannels[handle].record;
    struct Case {
        int32_t flag;
        uint16_t bit;  // 0: the flag has no channel flag
    };
    const Case cases[] = {{PLAY_LOOP, MIXCH_LOOP},         {PLAY_ANTIPHASE, MIXCH_ANTIPHASE},
                          {PLAY_REAR_COPY, MIXCH_REAR},    {PLAY_PRIORITY, MIXCH_PRIORITY},
                          {PLAY_LOOP | PLAY_ANTIPHASE, 0}, {16, 0}};
    const uint16_t known = MIXCH_LOOP | MIXCH_ANTIPHASE | MIXCH_REAR | MIXCH_PRIORITY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const uint16_t before = ch.flags;
        ch.flags |= MIXCH_REAR_STARTED;
        SetChannelFlag(handle, c.flag, 1);
        EXPECT_EQ(ch.flags & known, (before & known) | c.bit);
        // A rear copy switched on starts over: its first block is again the late one.
        EXPECT_EQ((ch.flags & MIXCH_REAR_STARTED) != 0, c.flag != PLAY_REAR_COPY);
        ch.flags |= MIXCH_REAR_STARTED;
        SetChannelFlag(handle, c.flag, 0);
        EXPECT_EQ(ch.flags & known, before & known & ~c.bit);
        EXPECT_EQ((ch.flags & MIXCH_REAR_STARTED) != 0, c.flag != PLAY_REAR_COPY);
        EXPECT_TRUE(ch.flags & MIXCH_PLAYING);
        EXPECT_TRUE(ch.flags & MIXCH_KEPT);
    }
}

TEST_F(MixerTest, StopsTakeEffectAtTheNextBlock) {
    const int32_t a = LoadFrames(20000);
    const int32_t b = LoadFrames(20000);
    for (int32_t id : {a, b, a, a}) PlaySample(id, 255, 15, 15, 256, PLAY_LOOP);
    NextBlock();
    StopSampleChannels(a);
    EXPECT_EQ(List().size(), 4u);  // only asked
    NextBlock();
    EXPECT_EQ(List(), (std::vector<int>{1}));
    // A channel stopped before its start was carried out is freed without being mixed.
    StopChannel(1);
    ASSERT_EQ(PlaySample(b, 255, 15, 15, 256, 0), 0);
    StopChannel(0);
    NextBlock();
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(MixChannels[0].record, nullptr);
    for (const int16_t s : LastBlock()) ASSERT_EQ(s, 0);  // no channel, no effect: silence
}

TEST_F(MixerTest, FreeingASamplePlayingStopsItsChannels) {
    const int32_t id = LoadFrames(20000);
    PlaySample(id, 255, 15, 15, 256, PLAY_LOOP);
    NextBlock();
    EXPECT_EQ(UnloadSample(id), 0);
    EXPECT_EQ(MixChannels[0].request.load(), MIX_REQ_STOP);
    NextBlock();  // the channel goes before anything reads the sample again
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(MixSlots[id].data, nullptr);
}

TEST_F(MixerTest, TheBlockIsDueOnlyWithinABlockOfTheWriteCursor) {
    // The ring holds two blocks; the write cursor starts at 0 with the stream.
    struct Step {
        uint32_t advanceFrames;
        uint32_t positionAfter;  // MixPosition after the pass
    };
    const Step steps[] = {
        {0, 4096},     // block 0 is due at once
        {0, 4096},     // block 1 starts a whole block ahead: it waits
        {1, 0},        // the cursor moved: block 1
        {0, 0},        // block 0 again is a whole ring ahead
        {1022, 0},     // write cursor at 4092: still more than a block short
        {1, 0},        // exactly a block ahead: waits
        {1, 4096},     // now
        {500, 4096},   // block 1 starts behind the cursor (4096 < 6100): it waits
        {600, 0},      // the cursor came round to 308
        {2000, 0},     // it ran past the whole window between two passes: fallen behind
        {1000, 4096},  // a ring later it is due again
    };
    for (const Step& s : steps) {
        host::headless::AdvanceSound(s.advanceFrames);
        MixNextBlock();
        uint32_t write = 0;
        MixStreamBuffer->GetCurrentPosition(nullptr, &write);
        ASSERT_EQ(MixPosition, s.positionAfter) << "write cursor " << write;
    }
}

TEST_F(MixerTest, ALostStreamIsRestoredAtTheNextTick) {
    host::LoseSoundBuffers();
    uint32_t status = 0;
    MixStreamBuffer->GetStatus(&status);
    EXPECT_EQ(status, host::SOUND_STATUS_LOST);
    SoundTimerProc();
    MixStreamBuffer->GetStatus(&status);
    EXPECT_EQ(status, host::SOUND_STATUS_PLAYING | host::SOUND_STATUS_LOOPING);
}

TEST_F(MixerTest, DeferredConversionFinishesAfterThreeFrames) {
    DisableReverb();  // every later sample converts piece by piece
    std::vector<int16_t> samples = testing_support::Tone(25000, 333, 20000);
    std::vector<uint8_t> wave = tools::WaveImage(samples);
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_GE(id, 0);
    std::fill(wave.begin(), wave.end(), 0x55);  // the caller may give its image back at once
    EXPECT_EQ(MixPendingPieces.load(), 3u);     // 24576, 24576 and 848 bytes
    EXPECT_EQ(MixSlots[id].flags, 0);
    EXPECT_EQ(UnloadSample(id), 1);  // not ready: nothing freed
    ASSERT_NE(MixSlots[id].data, nullptr);
    ConvertNextSamplePiece();
    ConvertNextSamplePiece();
    EXPECT_EQ(MixPendingPieces.load(), 1u);
    EXPECT_EQ(MixSlots[id].data[12287], CompandSample(samples[12287]));
    EXPECT_EQ(MixSlots[id].flags, 0);
    ConvertNextSamplePiece();
    EXPECT_EQ(MixPendingPieces.load(), 0u);
    EXPECT_EQ(MixSlots[id].flags, SLOT_IN_USE | SLOT_READY);
    for (const uint32_t i : {0u, 12288u, 24575u, 24576u, 24999u})
        EXPECT_EQ(MixSlots[id].data[i], CompandSample(samples[i])) << i;

    // A second deferred sample finishes the first at once rather than leaving it half made.
    const int32_t first = Load(samples);
    EXPECT_EQ(MixPendingPieces.load(), 3u);
    const int32_t second = Load(samples);
    EXPECT_NE(second, first);
    EXPECT_EQ(MixSlots[first].flags, SLOT_IN_USE | SLOT_READY);
}

TEST_F(MixerTest, ForAnEightBitOutputSamplesAreStoredAsOffsetBytes) {
    ShutdownSoundDriver();
    host::SoundDeviceDesc narrow = host::DefaultSoundDevice();
    narrow.sixteenBit = false;
    host::SetSoundDevice(narrow);
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    ASSERT_EQ(PrimaryFormat.bitsPerSample, 8);
    StartSoundOutput();
    // The high byte plus 128.
    const int32_t id = Load({-32768, -256, -1, 0, 255, 256, 32767});
    ASSERT_GE(id, 0);
    const std::vector<uint8_t> stored(MixSlots[id].data, MixSlots[id].data + 7);
    EXPECT_EQ(stored, (std::vector<uint8_t>{0, 127, 127, 128, 128, 129, 255}));
}

TEST_F(MixerTest, StopSoundOutputFreesEveryChannel) {
    const int32_t id = LoadFrames(20000);
    for (int i = 0; i < 5; ++i) PlaySample(id, 255, 15, 15, 256, PLAY_LOOP);
    NextBlock();
    StopSoundOutput();
    EXPECT_TRUE(List().empty());
    for (const MixChannelEntry& entry : MixChannels) EXPECT_EQ(entry.record, nullptr);
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 256, 0), -1);  // output stopped
}

}  // namespace
