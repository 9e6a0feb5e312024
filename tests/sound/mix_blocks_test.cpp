// The speaker-mode block drivers: placement in each mode, ends, loops, the rear copy's lag and
// the voice limit, on channels made by hand.
#include "sound/mix_blocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/memory_pool.h"
#include "sound/mix_loops.h"
#include "sound/sound_driver.h"

namespace {

constexpr uint32_t N = MIX_BLOCK_FRAMES;

class MixBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool.assign(1024 * 1024, 0);
        InitMemoryPool(pool.data(), 1024);
        MixAccumulators = sums;
        MixVoiceLimit = 8;
    }
    void TearDown() override {
        for (uint8_t* block : blocks) std::free(block);
        MixAccumulators = nullptr;
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        PrimaryFormat = {};
    }
    void Build(int32_t mode) {
        PrimaryFormat = host::PcmFormat(22050, 2, 16);
        ASSERT_EQ(BuildMixTables(mode), 0);
    }
    // Codes on a heap block of exactly their length, so a read past the end is caught.
    const uint8_t* Codes(const std::vector<uint8_t>& codes) {
        auto* block = static_cast<uint8_t*>(std::malloc(codes.size()));
        std::memcpy(block, codes.data(), codes.size());
        blocks.push_back(block);
        return block;
    }
    // length codes counting 1, 2, 3 ... (wrapping past 255 to 1)
    const uint8_t* Ramp(uint32_t length) {
        std::vector<uint8_t> codes(length);
        for (uint32_t i = 0; i < length; ++i) codes[i] = static_cast<uint8_t>(1 + i % 255);
        return Codes(codes);
    }
    MixChannel Channel(const uint8_t* data, uint32_t length, uint16_t flags = MIXCH_PLAYING) {
        MixChannel ch{};
        ch.data = data;
        ch.length = length;
        ch.flags = flags;
        ch.pitch = 256;
        ch.volume = 31;
        ch.left = 15;
        ch.right = 15;
        ch.rate = 22050;
        return ch;
    }
    // Links channels into a list and runs a driver over it.
    uint32_t Run(MixBlockFn driver, std::vector<MixChannel*> list) {
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->previous = i ? list[i - 1] : nullptr;
            list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
        }
        MixChannel* cursor = list.empty() ? nullptr : list[0];
        const uint32_t ended = driver(cursor);
        left = cursor;
        return ended;
    }
    static int32_t T(uint32_t level, uint32_t code) {
        return MixSampleTable[level * MIX_CODES + code];
    }
    int32_t L(uint32_t frame) const { return sums[2 * frame]; }
    int32_t R(uint32_t frame) const { return sums[2 * frame + 1]; }
    void Garble() {
        for (int32_t& s : sums) s = 777;
    }

    std::vector<uint8_t> pool;
    std::vector<uint8_t*> blocks;
    int32_t sums[2 * N] = {};
    MixChannel* left = nullptr;  // the cursor after the last run
};

TEST_F(MixBlocksTest, StereoPansByAttenuatingTheFarSide) {
    Build(SPEAKER_STEREO);
    const uint8_t* data = Ramp(2000);
    struct Case {
        uint8_t pan;
        uint32_t gainLeft, gainRight;
    };
    for (const Case c : {Case{0, 31, 1}, Case{30, 1, 31}, Case{15, 31, 31}, Case{10, 31, 21}}) {
        MixChannel ch = Channel(data, 2000);
        ch.left = c.pan;
        Run(MixBlockStereo, {&ch});
        for (uint32_t i : {0u, 100u, N - 1}) {
            ASSERT_EQ(L(i), T(c.gainLeft, data[i])) << "pan " << int(c.pan) << " frame " << i;
            ASSERT_EQ(R(i), T(c.gainRight, data[i])) << "pan " << int(c.pan) << " frame " << i;
        }
        EXPECT_EQ(ch.position, N);
    }
    // Antiphase: centred at full level, the right side inverted.
    MixChannel ch = Channel(data, 2000, MIXCH_PLAYING | MIXCH_ANTIPHASE);
    ch.left = 0;
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(5), T(31, data[5]));
    EXPECT_EQ(R(5), -T(31, data[5]));
}

TEST_F(MixBlocksTest, MonoIgnoresPanAndFlags) {
    Build(SPEAKER_MONO);
    const uint8_t* data = Ramp(2000);
    MixChannel ch = Channel(data, 2000, MIXCH_PLAYING | MIXCH_ANTIPHASE | MIXCH_REAR);
    ch.left = 0;
    ch.volume = 20;
    Garble();
    Run(MixBlockMono, {&ch});
    EXPECT_EQ(L(7), T(20, data[7]));
    EXPECT_EQ(R(7), 777);  // the mono modes use the left sums only
}

TEST_F(MixBlocksTest, Delay3DLeadsTheNearSide) {
    Build(SPEAKER_DELAY3D);
    const uint8_t* data = Ramp(3000);
    MixChannel ch = Channel(data, 3000);
    ch.left = 0;
    Run(MixBlockDelay3D, {&ch});
    for (uint32_t i : {0u, 10u, N - 1}) {
        EXPECT_EQ(L(i), T(31, data[i + 25])) << i;  // the left leads by 25 samples
        EXPECT_EQ(R(i), T(31 * 9 / 16, data[i])) << i;
    }
    EXPECT_EQ(ch.position, N);  // the far side's position is kept

    // The near side's read past the end wraps to the sample's start.
    MixChannel late = Channel(data, 3000);
    late.left = 30;
    late.position = 2990;
    Run(MixBlockDelay3D, {&late});
    EXPECT_EQ(R(0), T(31, data[15]));  // 2990 + 25 - 3000
    EXPECT_EQ(L(0), T(17, data[2990]));
    EXPECT_EQ(L(10), 0);  // the far side ended: its rest filled with 0
    EXPECT_FALSE(late.flags & MIXCH_PLAYING);
}

TEST_F(MixBlocksTest, Delay3DLeadsAndQuietensByTheDistanceFromTheCentre) {
    Build(SPEAKER_DELAY3D);
    const uint8_t* data = Ramp(3000);
    struct Case {
        uint32_t d;
        uint32_t lead22050, lead11025, farLevel;  // the far side's level of a voice at 31
    };
    const Case cases[] = {
        {0, 0, 0, 31},    {1, 1, 1, 31},    {2, 2, 2, 29},    {3, 3, 3, 29},
        {4, 4, 4, 27},    {5, 5, 5, 27},    {6, 6, 6, 25},    {7, 7, 7, 25},
        {8, 9, 8, 23},    {9, 11, 9, 23},   {10, 13, 10, 21}, {11, 15, 11, 21},
        {12, 17, 12, 19}, {13, 19, 13, 19}, {14, 22, 14, 17}, {15, 25, 15, 17},
    };
    for (const Case& c : cases) {
        for (const uint16_t rate : {uint16_t{22050}, uint16_t{11025}}) {
            const uint32_t lead = rate == 22050 ? c.lead22050 : c.lead11025;
            for (const bool nearLeft : {true, false}) {
                SCOPED_TRACE(testing::Message() << "d " << c.d << " at " << rate << " Hz, near "
                                                << (nearLeft ? "left" : "right"));
                MixChannel ch = Channel(data, 3000);
                ch.rate = rate;
                ch.left = static_cast<uint8_t>(nearLeft ? 15 - c.d : 15 + c.d);
                Run(MixBlockDelay3D, {&ch});
                for (uint32_t i : {0u, 500u}) {
                    const int32_t nearSum = nearLeft ? L(i) : R(i);
                    const int32_t farSum = nearLeft ? R(i) : L(i);
                    EXPECT_EQ(nearSum, T(31, data[i + lead])) << i;
                    EXPECT_EQ(farSum, T(c.farLevel, data[i])) << i;
                }
            }
        }
    }
}

TEST_F(MixBlocksTest, SecondImagePlacement) {
    Build(SPEAKER_QSOUND);
    const uint8_t* data = Ramp(2000);
    std::vector<uint8_t> imageCodes(2000);
    for (uint32_t i = 0; i < 2000; ++i) imageCodes[i] = static_cast<uint8_t>(250 - i % 200);
    const uint8_t* image = Codes(imageCodes);
    MixChannel ch = Channel(data, 2000, MIXCH_PLAYING | MIXCH_IMAGE);
    ch.imageData = image;
    ch.left = 0;  // main on the left only, image on the right only
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(3), T(31, data[3]));
    EXPECT_EQ(R(3), T(31, image[3]));
    ch.position = 0;
    ch.left = 30;  // mirrored
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(R(3), T(31, data[3]));
    EXPECT_EQ(L(3), T(31, image[3]));
    ch.position = 0;
    ch.left = 15;  // main 21 on both sides, no image
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(3), T(21, data[3]));
    EXPECT_EQ(R(3), T(21, data[3]));
    ch.position = 0;
    ch.left = 7;  // main 31 left and 3 right, image 0
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(3), T(31, data[3]));
    EXPECT_EQ(R(3), T(3, data[3]));
    // Either side of the centre, row 14 (0.7999 near, 0.65 far: 24 and 20 at level 31): the near
    // side is the left below 16 and the right from 16 on.
    ch.position = 0;
    ch.left = 14;
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(3), T(24, data[3]));
    EXPECT_EQ(R(3), T(20, data[3]));
    ch.position = 0;
    ch.left = 16;
    Run(MixBlockStereo, {&ch});
    EXPECT_EQ(L(3), T(20, data[3]));
    EXPECT_EQ(R(3), T(24, data[3]));
}

TEST_F(MixBlocksTest, SurroundRearCopyLagsAndBalances) {
    Build(SPEAKER_SURROUND);
    const uint8_t* data = Ramp(5000);
    // Right level 0: only the rear copy is heard (the direct copy at 0).
    MixChannel ch = Channel(data, 5000, MIXCH_PLAYING | MIXCH_REAR);
    ch.right = 0;
    Run(MixBlockSurround, {&ch});
    EXPECT_EQ(L(200), T(31, data[200]));
    EXPECT_EQ(R(200), -T(31, data[200]));
    EXPECT_TRUE(ch.flags & MIXCH_REAR_STARTED);
    EXPECT_EQ(ch.position, 896u);      // the direct copy started 128 frames into the block
    EXPECT_EQ(ch.secondPosition, 0u);  // the rear copy set back to the direct copy's start
    Run(MixBlockSurround, {&ch});
    EXPECT_EQ(ch.position, 896u + N);
    EXPECT_EQ(ch.secondPosition, N);  // lagging by 896 frames

    // Right level 30: the rear copy at v / 15, the direct copy centred at full level, late by 128.
    MixChannel loud = Channel(data, 5000, MIXCH_PLAYING | MIXCH_REAR);
    loud.right = 30;
    Run(MixBlockSurround, {&loud});
    EXPECT_EQ(L(5), T(2, data[5]));
    EXPECT_EQ(R(5), -T(2, data[5]));
    EXPECT_EQ(L(128), T(2, data[128]) + T(31, data[0]));
    EXPECT_EQ(R(128), -T(2, data[128]) + T(31, data[0]));
}

TEST_F(MixBlocksTest, SurroundRearChannelReportsUntilTheRearCopyEnds) {
    Build(SPEAKER_SURROUND);
    const uint8_t* data = Ramp(1500);
    MixChannel ch = Channel(data, 1500, MIXCH_PLAYING | MIXCH_REAR | MIXCH_KEPT);
    EXPECT_EQ(Run(MixBlockSurround, {&ch}), 0u);  // direct 0..896, rear 0..1024
    EXPECT_FALSE(ch.flags & MIXCH_END_REPORT);
    EXPECT_EQ(Run(MixBlockSurround, {&ch}), 0u);  // the direct copy runs out at 1500
    EXPECT_TRUE(ch.flags & MIXCH_END_REPORT);
    ch.flags &= static_cast<uint16_t>(~MIXCH_END_REPORT);
    EXPECT_EQ(Run(MixBlockSurround, {&ch}), 1u);  // the rear copy, 896 behind, runs out now
    EXPECT_TRUE(ch.flags & MIXCH_END_REPORT);
    EXPECT_FALSE(ch.flags & MIXCH_PLAYING);
}

TEST_F(MixBlocksTest, EndsFillTheFirstChannelsRestWithSilence) {
    Build(SPEAKER_STEREO);
    const uint8_t* data = Ramp(300);
    // A channel at its end on frame 0: marked, ended, the whole block silent.
    MixChannel done = Channel(data, 300);
    done.position = 300;
    Garble();
    EXPECT_EQ(Run(MixBlockStereo, {&done}), 1u);
    EXPECT_TRUE(done.flags & MIXCH_END_REPORT);
    EXPECT_FALSE(done.flags & MIXCH_PLAYING);
    for (uint32_t i = 0; i < 2 * N; ++i) ASSERT_EQ(sums[i], 0) << i;

    // One ending part way: its frames, then 0; a second channel adds over the whole block.
    MixChannel first = Channel(data, 300);
    first.position = 100;
    const uint8_t* other = Ramp(2000);
    MixChannel second = Channel(other, 2000);
    Garble();
    EXPECT_EQ(Run(MixBlockStereo, {&first, &second}), 1u);
    EXPECT_EQ(L(199), T(31, data[299]) + T(31, other[199]));
    EXPECT_EQ(L(200), T(31, other[200]));
    EXPECT_TRUE(second.flags & MIXCH_PLAYING);
}

TEST_F(MixBlocksTest, ShortLoopsWrapAsOftenAsTheBlockNeeds) {
    Build(SPEAKER_STEREO);
    // 500 frames at pitch 256: the block plays 500 + 500 + 24, every read inside the sample.
    const uint8_t* data = Ramp(500);
    MixChannel ch = Channel(data, 500, MIXCH_PLAYING | MIXCH_LOOP | MIXCH_KEPT);
    EXPECT_EQ(Run(MixBlockStereo, {&ch}), 0u);
    EXPECT_TRUE(ch.flags & MIXCH_END_REPORT);
    EXPECT_TRUE(ch.flags & MIXCH_PLAYING);
    EXPECT_EQ(L(499), T(31, data[499]));
    EXPECT_EQ(L(500), T(31, data[0]));
    EXPECT_EQ(L(1000), T(31, data[0]));
    EXPECT_EQ(L(1023), T(31, data[23]));
    EXPECT_EQ(ch.position, 24u);

    // Pitched, with a fraction: the frame count keeps every read inside (length 3, pitch 100).
    const uint8_t* tiny = Codes({10, 20, 30});
    MixChannel pitched = Channel(tiny, 3, MIXCH_PLAYING | MIXCH_LOOP | MIXCH_KEPT);
    pitched.pitch = 100;
    pitched.fraction = 200;
    Run(MixBlockStereo, {&pitched});
    EXPECT_EQ(L(0), T(31, 10));
    EXPECT_EQ(L(1), T(31, 20));  // 200 + 100 carries into the next code
    EXPECT_TRUE(pitched.flags & MIXCH_PLAYING);
    EXPECT_LE(pitched.position, 3u);

    // An empty looping sample gives silence and nothing to wrap.
    uint8_t nothing = 0;
    MixChannel empty = Channel(&nothing, 0, MIXCH_PLAYING | MIXCH_LOOP | MIXCH_KEPT);
    empty.pitch = 300;
    Garble();
    Run(MixBlockStereo, {&empty});
    EXPECT_EQ(L(0), 0);
    EXPECT_EQ(R(N - 1), 0);
    EXPECT_EQ(empty.position, 0u);
}

TEST_F(MixBlocksTest, OnlyTheVoiceLimitIsMixedAndAdvanced) {
    Build(SPEAKER_STEREO);
    const uint8_t* data = Ramp(4000);
    MixChannel a = Channel(data, 4000);
    MixChannel b = Channel(data, 4000);
    MixVoiceLimit = 1;
    Run(MixBlockStereo, {&a, &b});
    EXPECT_EQ(a.position, N);
    EXPECT_EQ(b.position, 0u);  // not mixed: it holds its position
    EXPECT_EQ(left, &b);        // the cursor stops at the first channel not handled
    EXPECT_EQ(L(9), T(31, data[9]));
}

TEST(MixFrames, CountsFromThePositionAtThePitch) {
    struct Case {
        uint32_t length, position, fraction, pitch, most, frames;
    };
    const Case cases[] = {
        {2000, 0, 0, 256, 1024, 1024}, {500, 100, 0, 256, 1024, 400},
        {500, 500, 0, 256, 1024, 0},   {500, 600, 0, 256, 1024, 0},
        {1000, 0, 0, 512, 1024, 500},  {1000, 0, 0, 384, 1024, 667},  // frame 666 reads sample 999
        {10, 0, 0, 300, 1024, 9},    // frame 8 reads sample 9, the last
        {10, 0, 200, 300, 1024, 8},  // from a fraction the last read is frame 7's
        {1, 0, 255, 16, 1024, 1},    // frame 1 would read the next sample
        {1, 0, 0, 16, 1024, 16},       {3, 0, 0, 1024, 1024, 1},
        {2000, 0, 0, 100, 1024, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixFramesFrom(c.length, c.position, c.fraction, c.pitch, c.most), c.frames)
            << c.length << " " << c.position << " " << c.fraction << " " << c.pitch;
}

}  // namespace
