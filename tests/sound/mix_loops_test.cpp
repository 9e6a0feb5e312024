// The mixer's arithmetic: the sample table's golden values, the stored codes, the placement
// tables, the inner loops' read patterns and the clipping converters.
#include "sound/mix_loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/memory_pool.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"

namespace {

// Checks the mixer's arithmetic piece by piece, without starting the driver. Each test builds the
// tables for a speaker mode and output depth inside a memory pool of its own, then calls the
// sample conversion, an inner loop or an output converter directly on small hand-made buffers. The
// data follows the mixer's path: 16-bit samples become 8-bit codes, a table row turns codes into
// sums, and a converter clips the sums into output bytes. The tables, the loop selection and the
// output format are globals, so a test must build before it reads them.
class MixLoopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new, zeroed buffer for every test, so nothing carries over from the tables of the test
        // before.
        pool.assign(1024 * 1024, 0);
        InitMemoryPool(pool.data(), 1024);
    }
    void TearDown() override {
        // The pool is detached here, while the buffer still exists; the vector is freed only after
        // this, with the fixture.
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        PrimaryFormat = {};
    }
    // The tables of a speaker mode for an output of `bits`.
    void Build(int32_t mode, uint16_t bits) {
        // The format has to be set before the build, because the sample table is scaled for the
        // output depth: code 0 at level 31 is -32767 for 16 bits and -128 for 8.
        PrimaryFormat = host::PcmFormat(22050, 2, bits);
        ASSERT_EQ(BuildMixTables(mode), 0);
    }
    // One entry of the sample table, which is stored row after row: a row for each level, with an
    // entry for each code. Level 31, code 128 is entry 31 x MIX_CODES + 128.
    static int32_t T(uint32_t level, uint32_t code) {
        return MixSampleTable[level * MIX_CODES + code];
    }
    // The memory the tables are built in. It must outlive each use of them, since the table
    // pointers lead into it.
    std::vector<uint8_t> pool;
};

TEST_F(MixLoopsTest, SampleTableGoldenValues) {
    struct Case {
        uint16_t bits;
        uint32_t level, code;
        int32_t value;
    };
    // Code 128 is silence, with negative values below it and positive ones above. The range is not
    // symmetric: code 0 reaches -32767 but code 255 only 31626. Level 1 gives 1/31 of level 31:
    // 32767 / 31 = 1057. With 8 bits, level 0 is not quite silent, as code 0 still gives -1.
    const Case cases[] = {
        {16, 31, 0, -32767}, {16, 31, 64, -3146}, {16, 31, 127, -13},   {16, 31, 128, 0},
        {16, 31, 129, 13},   {16, 31, 192, 3146}, {16, 31, 255, 31626}, {16, 1, 0, -1057},
        {16, 0, 0, 0},       {16, 0, 255, 0},     {8, 31, 0, -128},     {8, 31, 128, 0},
        {8, 31, 255, 126},   {8, 0, 0, -1},       {8, 0, 255, 0},
    };
    for (const uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
        Build(SPEAKER_STEREO, bits);
        for (const Case& c : cases) {
            if (c.bits != bits) continue;
            EXPECT_EQ(T(c.level, c.code), c.value)
                << bits << " bits, level " << c.level << ", code " << c.code;
        }
    }
}

TEST_F(MixLoopsTest, TheTablesWriteNothingBeyondTheirOwnPoolMemory) {
    // The mark for free memory. A stray write goes unseen only if it happens to store this very
    // value.
    constexpr uint8_t FREE = 0xA5;
    for (const int32_t mode :
         {SPEAKER_MONO, SPEAKER_STEREO, SPEAKER_DELAY3D, SPEAKER_QSOUND, SPEAKER_SURROUND}) {
        for (const uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << bits << " bits");
            // Taken before the build: the tables are carved from the pool's top upwards, so
            // everything from here to the floor above is free and can be marked.
            uint8_t* const start = Pool.PoolTop;
            std::fill(start, Pool.TrashFloor, FREE);
            Build(mode, bits);
            const uint8_t* const end = Pool.PoolTop;
            // The table must lie in the part just marked; otherwise the count below would say
            // nothing about it.
            ASSERT_GE(reinterpret_cast<const uint8_t*>(MixSampleTable), start);
            size_t spoiled = 0;
            for (const uint8_t* p = end; p < Pool.TrashFloor; ++p) spoiled += *p != FREE;
            EXPECT_EQ(spoiled, 0u) << "bytes changed in the free pool after the tables";
            // Gives the tables' memory back, so each mode and depth starts from the same place and
            // the rounds do not use the pool up.
            SetMemoryTop(start);
        }
    }
}

TEST_F(MixLoopsTest, StoredCodesAtLoad) {
    Build(SPEAKER_STEREO, 16);
    // A sample takes the highest code whose level 31 value is not above it. So -1 becomes 127,
    // worth -13, and not 128, worth 0; in the same way 12 still becomes 128 and 13 becomes 129.
    EXPECT_EQ(CompandSample(0), 128);
    EXPECT_EQ(CompandSample(-1), 127);
    EXPECT_EQ(CompandSample(32767), 255);
    EXPECT_EQ(CompandSample(-32768), 0);
    // At level 31 a code gives its sample back to within the code's step.
    for (int32_t s = -32767; s <= 32767; s += 97) {
        const uint8_t c = CompandSample(s);
        EXPECT_LE(T(31, c), s);
        // Code 255 has no next code to compare with; samples from 31626 up all end there.
        if (c < 255) {
            EXPECT_GT(T(31, c + 1), s) << s;
        }
    }

    std::vector<uint8_t> source = {0x00, 0xFF, 0xFF, 0x00};  // -256, 255
    std::vector<uint8_t> codes(2);
    // The length is in bytes, the result in samples. The offset code is the sample's high byte
    // plus 128, rounding down: -256 gives -1 + 128 = 127, and 255 gives 0 + 128 = 128.
    EXPECT_EQ(ConvertSampleData(codes.data(), source.data(), 4, CONVERT_OFFSET8), 2u);
    EXPECT_EQ(codes, (std::vector<uint8_t>{127, 128}));

    // 11,025 Hz output: 100, 300, -5, 6 are stored from the means 200 and 0.
    source = {100, 0, 0x2C, 0x01, 0xFB, 0xFF, 6, 0};
    std::vector<uint8_t> copied(8, 0xEE);
    // Eight bytes are four samples, which make two means, and the result is 2 although four bytes
    // are stored. The second mean, (-5 + 6) / 2, comes out as 0. The bytes of 0xEE show where the
    // writing stopped.
    EXPECT_EQ(ConvertSampleData(copied.data(), source.data(), 8, CONVERT_COPY16 | CONVERT_HALVE),
              2u);
    EXPECT_EQ(copied, (std::vector<uint8_t>{200, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(source[0], 200);  // the caller's samples were overwritten with the means
}

TEST_F(MixLoopsTest, ConvertingWritesOnlyTheConvertedBytes) {
    Build(SPEAKER_STEREO, 16);
    struct Case {
        uint32_t kind;
        size_t written;  // bytes of the six-sample source stored
    };
    // A code takes one byte a sample and a copy takes two; halving then stores one result for
    // every two samples. Six samples copied and halved are 3 x 2 = 6 bytes.
    const Case cases[] = {{CONVERT_CODES, 6},
                          {CONVERT_OFFSET8, 6},
                          {CONVERT_CODES | CONVERT_HALVE, 3},
                          {CONVERT_OFFSET8 | CONVERT_HALVE, 3},
                          {CONVERT_COPY16, 12},
                          {CONVERT_COPY16 | CONVERT_HALVE, 6}};
    // The source is made anew for each kind because halving overwrites it with the means, and the
    // next case would otherwise convert those.
    for (const Case& c : cases) {
        // Twelve bytes to convert, and more after them that are not theirs.
        std::vector<uint8_t> source = {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40,
                                       0x00, 0x50, 0x00, 0x60, 0x00, 0x70, 0x00, 0x70};
        std::vector<uint8_t> dest(16, 0xEE);
        ConvertSampleData(dest.data(), source.data(), 12, c.kind);
        for (size_t i = c.written; i < dest.size(); ++i)
            EXPECT_EQ(dest[i], 0xEE) << "kind " << c.kind << " byte " << i;
        // The last byte due must have changed as well, so a conversion that stops short fails just
        // as one that runs on does.
        EXPECT_NE(dest[c.written - 1], 0xEE) << "kind " << c.kind;
    }
}

TEST_F(MixLoopsTest, PlacementTables) {
    Build(SPEAKER_QSOUND, 16);
    // One entry per distance and level. The level is scaled by (16 - d) / 16 and rounded down, so
    // at distance 15 level 31 is 31 / 16 = 1, not silence.
    auto pan = [](uint32_t d, uint32_t v) { return MixPanScale[d * MIX_LEVELS + v]; };
    EXPECT_EQ(pan(0, 31), 31);
    EXPECT_EQ(pan(15, 31), 1);
    EXPECT_EQ(pan(7, 31), 17);  // 31 x 9 / 16
    // Four gains lie together for each position and level, in the order of the columns below.
    auto image = [](uint32_t p, uint32_t v, uint32_t k) {
        return MixImageTable[(p * MIX_LEVELS + v) * 4 + k];
    };
    const uint32_t gains[][5] = {
        // position, main near, main far, image near, image far at level 31
        {0, 31, 0, 0, 31},
        {7, 31, 3, 0, 0},
        {15, 21, 21, 0, 0},
        {3, 31, 0, 0, 19},
    };
    for (const auto& g : gains) {
        // Column 0 of a row is the position itself, so gain k is found at k + 1.
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(image(g[0], 31, k), g[k + 1]) << g[0];
    }
    // The second delay is not half of the first, 15 against 25, so the one cannot be worked out
    // from the other.
    EXPECT_EQ(MixDelayTable[15].delay22050, 25);
    EXPECT_EQ(MixDelayTable[15].delay11025, 15);
    EXPECT_EQ(MixDelayTable[15].attenuation, 7);
    EXPECT_EQ(MixDelayTable[8].delay22050, 9);
}

TEST_F(MixLoopsTest, FamiliesBySpeakerMode) {
    Build(SPEAKER_MONO, 16);
    // The index is a set of flags, and what it selects depends on the mode. Index 0, a plain
    // write, is the single-side loop here but the two-gain loop in surround, where single-side has
    // a flag of its own.
    EXPECT_EQ(MixLoops[0], MixSingleSideWrite);
    EXPECT_EQ(MixLoops[MIXLOOP_ADD | MIXLOOP_PITCHED], MixSingleSideAddPitched);
    // A family that the mode does not use has no loop, so its entry must not be called. The
    // placement tables follow the same rule: mono has no pan scale, and the delay mode no image
    // table.
    EXPECT_EQ(MixLoops[MIXLOOP_ANTIPHASE], nullptr);
    EXPECT_EQ(MixPanScale, nullptr);
    Build(SPEAKER_DELAY3D, 16);
    EXPECT_EQ(MixLoops[MIXLOOP_ADD], MixSingleSideAdd);
    EXPECT_EQ(MixLoops[MIXLOOP_ANTIPHASE | MIXLOOP_PITCHED], MixAntiphaseWritePitched);
    EXPECT_EQ(MixLoops[MIXLOOP_EQUAL_GAIN], nullptr);
    EXPECT_EQ(MixImageTable, nullptr);
    // Builds over the earlier modes' tables and loop selection; the lookups below see only the
    // newest build.
    Build(SPEAKER_SURROUND, 16);
    EXPECT_EQ(MixLoops[0], MixTwoGainWrite);
    EXPECT_EQ(MixLoops[MIXLOOP_SINGLE_SIDE | MIXLOOP_ADD], MixSingleSideAdd);
    EXPECT_EQ(MixLoops[MIXLOOP_EQUAL_GAIN | MIXLOOP_PITCHED], MixEqualGainWritePitched);
}

TEST_F(MixLoopsTest, PitchedLoopsReadWithoutInterpolation) {
    Build(SPEAKER_STEREO, 16);
    // A row that gives back the code itself shows which codes a loop read.
    std::vector<int32_t> identity(256);
    for (int32_t c = 0; c < 256; ++c) identity[c] = c;
    std::vector<uint8_t> codes(64);
    for (uint8_t i = 0; i < 64; ++i) codes[i] = i;
    struct Case {
        uint32_t pitch, frames, fraction;
        std::vector<int32_t> read;
        uint32_t position, fractionAfter;
    };
    // The pitch is in 256ths of a code per frame, and the fraction carries the remainder on. At
    // 384, five frames advance 5 x 384 = 1920 = 7 x 256 + 128, which leaves position 7 and
    // fraction 128. At 128 from fraction 128 the second frame already reaches code 1, and the
    // third reads it again.
    const Case cases[] = {
        {384, 5, 0, {0, 1, 3, 4, 6}, 7, 128},  // the fraction goes 0, 128, 0, 128, ...
        {512, 4, 0, {0, 2, 4, 6}, 8, 0},
        {128, 3, 128, {0, 1, 1}, 2, 0},  // an odd count: the first frame like the others
        {256, 3, 0, {0, 1, 2}, 3, 0},
    };
    for (const Case& c : cases) {
        // Filled with -7, a value no code gives here, so that a write to the other side would
        // show.
        std::vector<int32_t> sums(2 * c.frames, -7);
        MixLoopState s{};
        s.source = codes.data();
        s.dest = sums.data();
        s.frames = c.frames;
        // The single-side loops take their level as a ready row, not as a gain, which is what lets
        // a test put its own row in.
        s.row = identity.data();
        s.pitch = c.pitch;
        s.fraction = c.fraction;
        if (c.pitch == 256) {
            MixSingleSideWrite(s);
        } else {
            MixSingleSideWritePitched(s);
        }
        for (uint32_t i = 0; i < c.frames; ++i) {
            EXPECT_EQ(sums[2 * i], c.read[i]) << "pitch " << c.pitch << " frame " << i;
            EXPECT_EQ(sums[2 * i + 1], -7);  // the other side untouched
        }
        EXPECT_EQ(s.source - codes.data(), c.position) << c.pitch;
        EXPECT_EQ(s.dest - sums.data(), 2 * c.frames);
        // The plain loop keeps no fraction; that it leaves the field alone is checked in the next
        // test.
        if (c.pitch != 256) {
            EXPECT_EQ(s.fraction, c.fractionAfter) << c.pitch;
        }
    }
}

TEST_F(MixLoopsTest, PlainLoopsStepOneCodeAFrameWhateverThePitchField) {
    // The plain loops are chosen for pitch 256, but they must not look at the pitch or the
    // fraction at all: a stale value left in the state moves nothing.
    Build(SPEAKER_STEREO, 16);
    std::vector<int32_t> identity(256);
    for (int32_t c = 0; c < 256; ++c) identity[c] = c;
    std::vector<uint8_t> codes(16);
    // Codes 1, 4, 7 and so on: no two are alike and none equals its own index, so reading the
    // wrong place shows up.
    for (uint8_t i = 0; i < 16; ++i) codes[i] = static_cast<uint8_t>(3 * i + 1);
    struct Case {
        const char* name;
        MixLoopFn loop;
    };
    const Case cases[] = {
        {"single-side write", MixSingleSideWrite}, {"single-side add", MixSingleSideAdd},
        {"two-gain write", MixTwoGainWrite},       {"two-gain add", MixTwoGainAdd},
        {"antiphase write", MixAntiphaseWrite},    {"antiphase add", MixAntiphaseAdd},
        {"equal-gain write", MixEqualGainWrite},   {"equal-gain add", MixEqualGainAdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An odd and an even count, so a loop that handles frames in pairs has to get the single
        // one right too.
        for (const uint32_t frames : {5u, 6u}) {
            // Starting from 0 makes a write loop and an add loop give the same sums, so one
            // expectation serves both.
            std::vector<int32_t> sums(2 * frames, 0);
            MixLoopState s{};
            s.source = codes.data();
            s.dest = sums.data();
            s.frames = frames;
            s.row = identity.data();
            // All gains are 31, so whichever of them a family uses for the left side, the expected
            // value is the level 31 entry.
            s.gainLeft = 31;
            s.gainRight = 31;
            s.gain = 31;
            s.pitch = 512;
            s.fraction = 77;
            c.loop(s);
            EXPECT_EQ(s.source - codes.data(), frames);
            EXPECT_EQ(s.dest - sums.data(), 2 * frames);
            EXPECT_EQ(s.fraction, 77u);
            // The left sum of every frame came from the code of that frame.
            for (uint32_t i = 0; i < frames; ++i) {
                const int32_t want = c.loop == MixSingleSideWrite || c.loop == MixSingleSideAdd
                                         ? codes[i]
                                         : T(31, codes[i]);
                EXPECT_EQ(sums[2 * i], want) << "frame " << i;
            }
        }
    }
}

TEST_F(MixLoopsTest, FamiliesWriteAndAddTheirSides) {
    Build(SPEAKER_STEREO, 16);
    const std::vector<uint8_t> codes = {200, 60, 255};
    std::vector<int32_t> sums(6, 99);
    // Runs a loop over the three codes into the shared sums, which are not reset in between: an
    // add run builds on the run before it, so the order of the runs matters. The row stays null
    // because the families used here look their levels up by gain.
    auto run = [&](MixLoopFn loop, uint32_t gainLeft, uint32_t gainRight, uint32_t gain) {
        MixLoopState s{};
        s.source = codes.data();
        s.dest = sums.data();
        s.frames = 3;
        s.gainLeft = gainLeft;
        s.gainRight = gainRight;
        s.gain = gain;
        s.pitch = 256;
        loop(s);
    };
    // The sums start at 99, so this also shows that a write loop replaces what was there. What it
    // leaves is the ground for the add below.
    run(MixTwoGainWrite, 31, 10, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sums[2 * i], T(31, codes[i]));
        EXPECT_EQ(sums[2 * i + 1], T(10, codes[i]));
    }
    run(MixAntiphaseAdd, 0, 0, 20);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sums[2 * i], T(31, codes[i]) + T(20, codes[i]));
        // The antiphase family adds its value on the left and takes the same value off on the
        // right.
        EXPECT_EQ(sums[2 * i + 1], T(10, codes[i]) - T(20, codes[i]));
    }
    run(MixEqualGainWrite, 0, 0, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sums[2 * i], T(5, codes[i]));
        EXPECT_EQ(sums[2 * i + 1], T(5, codes[i]));
    }
}

TEST_F(MixLoopsTest, EveryLoopWritesOrAddsItsFamilysSidesAtItsStep) {
    // Each loop of the sixteen over sums that already hold 1000 and -1000: a write loop replaces
    // them, an add loop adds to them; a pitched loop at 512 reads every second code.
    Build(SPEAKER_STEREO, 16);
    // Seven codes are enough for three frames at a step of 2: codes 0, 2 and 4 are read and the
    // position ends at 6.
    const std::vector<uint8_t> codes = {200, 60, 255, 10, 140, 1, 77};
    enum Sides { ONE_SIDE, TWO_GAINS, ANTIPHASE, EQUAL };
    struct Case {
        const char* name;
        MixLoopFn loop;
        Sides sides;
        bool adds, pitched;
    };
    const Case cases[] = {
        {"single-side write", MixSingleSideWrite, ONE_SIDE, false, false},
        {"single-side write pitched", MixSingleSideWritePitched, ONE_SIDE, false, true},
        {"single-side add", MixSingleSideAdd, ONE_SIDE, true, false},
        {"single-side add pitched", MixSingleSideAddPitched, ONE_SIDE, true, true},
        {"two-gain write", MixTwoGainWrite, TWO_GAINS, false, false},
        {"two-gain write pitched", MixTwoGainWritePitched, TWO_GAINS, false, true},
        {"two-gain add", MixTwoGainAdd, TWO_GAINS, true, false},
        {"two-gain add pitched", MixTwoGainAddPitched, TWO_GAINS, true, true},
        {"antiphase write", MixAntiphaseWrite, ANTIPHASE, false, false},
        {"antiphase write pitched", MixAntiphaseWritePitched, ANTIPHASE, false, true},
        {"antiphase add", MixAntiphaseAdd, ANTIPHASE, true, false},
        {"antiphase add pitched", MixAntiphaseAddPitched, ANTIPHASE, true, true},
        {"equal-gain write", MixEqualGainWrite, EQUAL, false, false},
        {"equal-gain write pitched", MixEqualGainWritePitched, EQUAL, false, true},
        {"equal-gain add", MixEqualGainAdd, EQUAL, true, false},
        {"equal-gain add pitched", MixEqualGainAddPitched, EQUAL, true, true},
    };
    constexpr uint32_t FRAMES = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> sums;
        for (uint32_t i = 0; i < FRAMES; ++i) sums.insert(sums.end(), {1000, -1000});
        MixLoopState s{};
        s.source = codes.data();
        s.dest = sums.data();
        s.frames = FRAMES;
        // The row's level and the three gains are all different, 25, 31, 9 and 17, so a loop that
        // takes its level from the wrong field gives a wrong sum.
        s.row = MixSampleTable + 25 * MIX_CODES;  // single-side: level 25
        s.gainLeft = 31;
        s.gainRight = 9;
        s.gain = 17;
        s.pitch = c.pitched ? 512 : 256;
        c.loop(s);
        const uint32_t step = c.pitched ? 2 : 1;
        for (uint32_t i = 0; i < FRAMES; ++i) {
            SCOPED_TRACE(i);
            const uint32_t code = codes[step * i];
            int32_t left = 0, right = 0;
            switch (c.sides) {
                case ONE_SIDE:
                    left = T(25, code);
                    break;
                case TWO_GAINS:
                    left = T(31, code), right = T(9, code);
                    break;
                case ANTIPHASE:
                    left = T(17, code), right = -T(17, code);
                    break;
                case EQUAL:
                    left = right = T(17, code);
                    break;
            }
            // What the sum is built on: an add loop keeps the 1000, a write loop starts from
            // nothing.
            const int32_t before = c.adds ? 1000 : 0;
            EXPECT_EQ(sums[2 * i], before + left);
            if (c.sides == ONE_SIDE) {
                EXPECT_EQ(sums[2 * i + 1], -1000) << "the other sum is left alone";
            } else {
                EXPECT_EQ(sums[2 * i + 1], (c.adds ? -1000 : 0) + right);
            }
        }
        EXPECT_EQ(s.source - codes.data(), step * FRAMES);
    }
}

TEST_F(MixLoopsTest, ConvertersClipAtTheEdgesOfTheirRange) {
    struct Case {
        uint16_t bits;
        int32_t sum;
        int32_t out;  // the 16-bit sample, or the byte
    };
    // Each limit is tried with the last value that fits and the first that does not. The 8-bit
    // output is unsigned with silence at 128: the sum -1 becomes 127, and 128 would be 256, so it
    // is held at 255.
    const Case cases[] = {
        {16, 32767, 32767}, {16, 32768, 32767}, {16, -32768, -32768}, {16, -32769, -32768},
        {16, 0, 0},         {16, -1, -1},       {8, 127, 255},        {8, 128, 255},
        {8, -128, 0},       {8, -129, 0},       {8, 0, 128},          {8, -1, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit, sum " << c.sum);
        Build(SPEAKER_STEREO, c.bits);
        // The sum on each side in turn, the other side at 0.
        for (const bool left : {true, false}) {
            // A single frame with the sum on one side only, so clipping one side must leave the
            // other at silence.
            const std::vector<int32_t> sums = {left ? c.sum : 0, left ? 0 : c.sum};
            const int32_t silent = c.bits == 16 ? 0 : 128;
            std::vector<uint8_t> stereo(c.bits == 16 ? 4 : 2), mono(c.bits == 16 ? 2 : 1);
            if (c.bits == 16) {
                // The second argument is the size of the output in bytes, not frames: one 16-bit
                // stereo frame is 4, one mono frame 2.
                ConvertOut16Stereo(stereo.data(), 4, sums.data());
                ConvertOut16Mono(mono.data(), 2, sums.data());
                // Puts a sample together from its low and high bytes; the cast to 16 bits brings
                // the sign back, so 0x00 0x80 reads as -32768.
                const auto at = [](const std::vector<uint8_t>& b, size_t i) {
                    return static_cast<int32_t>(
                        static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
                };
                EXPECT_EQ(at(stereo, 0), left ? c.out : silent);
                EXPECT_EQ(at(stereo, 1), left ? silent : c.out);
                EXPECT_EQ(at(mono, 0), left ? c.out : silent) << "mono takes the left sum";
            } else {
                ConvertOut8Stereo(stereo.data(), 2, sums.data());
                ConvertOut8Mono(mono.data(), 1, sums.data());
                EXPECT_EQ(stereo[0], left ? c.out : silent);
                EXPECT_EQ(stereo[1], left ? silent : c.out);
                EXPECT_EQ(mono[0], left ? c.out : silent) << "mono takes the left sum";
            }
        }
    }
}

TEST_F(MixLoopsTest, ConvertersFillTheirBlockAndNothingPastIt) {
    // A block of four frames in a buffer that goes on past it: the bytes after the block belong
    // to the next block and keep what they held.
    struct Case {
        const char* name;
        MixConvertFn convert;
        uint16_t bits;
        uint32_t bytes;  // four frames
    };
    const Case cases[] = {
        {"16-bit stereo", ConvertOut16Stereo, 16, 16},
        {"16-bit mono", ConvertOut16Mono, 16, 8},
        {"8-bit stereo", ConvertOut8Stereo, 8, 8},
        {"8-bit mono", ConvertOut8Mono, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(SPEAKER_STEREO, c.bits);
        // There are more sums than the block needs, so a converter that ran on would read valid
        // sums and be caught by its output. The sum 5 becomes the bytes 5 and 0, or 133 with 8
        // bits, and none of these is the fill value 0xEE.
        const std::vector<int32_t> sums(2 * 8, 5);  // sums for eight frames, four of them used
        std::vector<uint8_t> out(c.bytes + 8, 0xEE);
        c.convert(out.data(), c.bytes, sums.data());
        // Each byte of the block must have changed and each one after it must not, so the byte
        // count alone decides how far a converter goes.
        for (uint32_t i = 0; i < c.bytes; ++i) EXPECT_NE(out[i], 0xEE) << "byte " << i;
        for (uint32_t i = c.bytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "byte " << i;
    }
}

TEST_F(MixLoopsTest, ConvertersClipTheSums) {
    Build(SPEAKER_STEREO, 16);
    // Eight channels of code 255 at full level.
    std::vector<int32_t> sums = {8 * T(31, 255), -40000, 1234, -1234};
    // 8 x 31626 = 253008: the sums go far beyond 16 bits while channels are added, and are clipped
    // only at conversion.
    EXPECT_EQ(sums[0], 253008);
    std::vector<uint8_t> out(8);
    ConvertOut16Stereo(out.data(), 8, sums.data());
    // Low byte first: 253008 is held at 32767 (FF 7F), -40000 at -32768 (00 80), 1234 is D2 04 and
    // -1234 is 2E FB.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0xD2, 0x04, 0x2E, 0xFB}));
    std::vector<uint8_t> mono(4);
    ConvertOut16Mono(mono.data(), 4, sums.data());  // the left sums only
    EXPECT_EQ(mono, (std::vector<uint8_t>{0xFF, 0x7F, 0xD2, 0x04}));

    Build(SPEAKER_STEREO, 8);
    // The 8-bit table gives -128 for code 0, which becomes byte 0; 300 is held at 255, and 5 and
    // -5 become 133 and 123 around the silent 128.
    sums = {T(31, 0), 300, 5, -5};
    std::vector<uint8_t> bytes(4);
    ConvertOut8Stereo(bytes.data(), 4, sums.data());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 255, 133, 123}));
    std::vector<uint8_t> monoBytes(2);
    ConvertOut8Mono(monoBytes.data(), 2, sums.data());
    EXPECT_EQ(monoBytes, (std::vector<uint8_t>{0, 133}));
    // The converter is chosen by the bits first and the number of channels second.
    EXPECT_EQ(ChooseOutputConverter(8, 1), ConvertOut8Mono);
    EXPECT_EQ(ChooseOutputConverter(16, 2), ConvertOut16Stereo);
}

}  // namespace
