// The mixer's effect: the echo's impulse response, the feedback echoes' decay, the reverb's lines,
// the level shifts, the set-up rules and the switches, and the tail heard after the last channel.
#include "sound/mix_effect.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "sound/mix_loops.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

// Feeds known input through the mixer's effect and compares the frames that come out with values
// worked out from the output rate. Each test starts on a fresh driver at 22,050 Hz in stereo, sets
// an effect up, switches it on, sets its level, and then runs blocks in which the effect reads and
// rewrites the shared accumulators. The last test goes through the whole sound path instead, from
// a loaded sample to the captured output. The effect lines, the level and the switches are
// globals, so the order of the calls within a test matters.
class MixEffectTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        // The frame numbers in the tests hang on this rate: 100 ms is 2,205 entries at 22,050 Hz.
        // A test that needs another rate must shut the driver down and start it again.
        ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    }
    void TearDown() override {
        ShutdownSoundDriver();
        testing_support::SoundTest::TearDown();
    }
    // The effect over `blocks` blocks of input that is an impulse of 8192 at frame 0 (both sides)
    // and silence after: the left and right sums of every frame.
    static void Impulse(uint32_t blocks, std::vector<int32_t>& left, std::vector<int32_t>& right) {
        // The vectors are appended to, not replaced, so a second call on the same vectors puts its
        // frames after the old ones. The accumulators are cleared before every block because the
        // effect leaves its output in them, and that would otherwise be the next block's input.
        for (uint32_t b = 0; b < blocks; ++b) {
            ClearMixAccumulators();
            if (b == 0) MixAccumulators[0] = MixAccumulators[1] = 8192;
            RunMixEffect();
            for (uint32_t i = 0; i < MIX_BLOCK_FRAMES; ++i) {
                left.push_back(MixAccumulators[2 * i]);
                right.push_back(MixAccumulators[2 * i + 1]);
            }
        }
    }
    // The frames after the first at which the left sum is not 0, with their values.
    static std::vector<std::pair<uint32_t, int32_t>> Repeats(const std::vector<int32_t>& left) {
        // Frame 0 is left out because it holds the dry impulse.
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (uint32_t i = 1; i < left.size(); ++i)
            if (left[i] != 0) out.emplace_back(i, left[i]);
        return out;
    }
};

TEST_F(MixEffectTest, AHundredMillisecondEchoRepeatsTheInput2204FramesLater) {
    ASSERT_EQ(StartMixReverb(EFFECT_ECHO, 100), 0);
    // A line of 2,205 entries gives its input back 2,204 frames later, one less than its length.
    // The same holds for the other delays here: 220 entries repeat after 219 frames.
    EXPECT_EQ(EchoLine.length, 2205u);
    EnableMixReverb();
    SetMixReverbLevel(127);
    std::vector<int32_t> left, right;
    Impulse(3, left, right);
    using Repeat = std::pair<uint32_t, int32_t>;
    // The whole list is compared, so a second repeat or a stray non-zero frame within the three
    // blocks fails too.
    EXPECT_EQ(Repeats(left), (std::vector<Repeat>{{2204, 8192}}));
    EXPECT_EQ(right[2204], -8192) << "in antiphase";
    EXPECT_EQ(left[0], 8192) << "the dry input passes";
}

TEST_F(MixEffectTest, FeedbackEchoesDecayByTheirType) {
    struct Case {
        int32_t type;
        std::vector<int32_t> repeats;
    };
    // The first repeat comes back at full size and only the later ones shrink. The fast type
    // halves each time; the slow one keeps three quarters: 8192, 6144, 4608, 3456.
    const Case cases[] = {
        {EFFECT_FEEDBACK_ECHO_FAST, {8192, 4096, 2048, 1024}},
        {EFFECT_FEEDBACK_ECHO_SLOW, {8192, 6144, 4608, 3456}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(StartMixReverb(c.type, 10), 0);  // 220 entries: every 219 frames
        EnableMixReverb();
        // Level 127 is a shift of 0, so the expected repeats can be written without scaling.
        SetMixReverbLevel(127);
        std::vector<int32_t> left, right;
        Impulse(1, left, right);
        for (size_t k = 0; k < c.repeats.size(); ++k)
            EXPECT_EQ(left[219 * (k + 1)], c.repeats[k]) << "repeat " << k + 1;
        // The frame after the first repeat is silent: a repeat is as narrow as the impulse that
        // caused it.
        EXPECT_EQ(left[219 + 1], 0);
    }
}

TEST_F(MixEffectTest, TheLevelIsAShiftOfTheWetSignal) {
    ASSERT_EQ(StartMixReverb(EFFECT_ECHO, 10), 0);
    EnableMixReverb();
    struct Case {
        uint8_t level;
        uint8_t shift;
    };
    // Each step of 32 levels takes one off the shift, from 3 at 0 to 31 down to 0 at 96 to 127. A
    // level above 127 is not held at the top: 200 gets the shift 1, as 72 (200 - 128) does, and so
    // sounds softer than 127.
    for (const Case c : {Case{0, 3}, Case{31, 3}, Case{32, 2}, Case{63, 2}, Case{64, 1},
                         Case{95, 1}, Case{96, 0}, Case{127, 0}, Case{200, 1}}) {
        SetMixReverbLevel(c.level);
        EXPECT_EQ(MixEffectShift.load(), c.shift) << int{c.level};
    }
    // The level outlives switching off and on: the shift is still 1 afterwards, and the repeat is
    // 8192 / 2 = 4096.
    SetMixReverbLevel(64);
    DisableMixReverb();
    EnableMixReverb();
    std::vector<int32_t> left, right;
    Impulse(1, left, right);
    EXPECT_EQ(left[219], 4096);
}

TEST_F(MixEffectTest, TheReverbTakesItsFourLinesFromTheRate) {
    ASSERT_EQ(StartMixReverb(EFFECT_REVERB, 0), 0);
    EXPECT_EQ(ReverbLines[0].length, 1124u);
    EXPECT_EQ(ReverbLines[1].length, 595u);
    EXPECT_EQ(ReverbLines[2].length, 948u);
    EXPECT_EQ(ReverbLines[3].length, 154u);
    EnableMixReverb();
    SetMixReverbLevel(127);
    std::vector<int32_t> left, right;
    Impulse(4, left, right);
    // The first comb sums come back at 594 frames (line B) and ring on, in antiphase.
    const auto repeats = Repeats(left);
    ASSERT_FALSE(repeats.empty());
    EXPECT_GE(repeats.front().first, 594u);
    EXPECT_GT(repeats.size(), 100u);
    // Frame 0 is not in the list, which matters here: the dry impulse has the same sign on both
    // sides, and only the wet signal is negated on the right.
    for (const auto& [frame, value] : repeats) EXPECT_EQ(right[frame], -value) << frame;

    // The line lengths come from the rate at set-up, so the driver is restarted at half the rate.
    // The lengths halve and round down: 595 becomes 297.
    ShutdownSoundDriver();
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 11025), 0);
    ASSERT_EQ(StartMixReverb(EFFECT_REVERB, 0), 0);
    EXPECT_EQ(ReverbLines[0].length, 562u);
    EXPECT_EQ(ReverbLines[1].length, 297u);
    EXPECT_EQ(ReverbLines[2].length, 474u);
    EXPECT_EQ(ReverbLines[3].length, 77u);
}

TEST_F(MixEffectTest, TheReverbsCombsDecayAndItsAllPassRings) {
    // An impulse of 8192 through the combs (A 1,123 frames, decaying by 1/4; B 594 and C 947,
    // decaying by 1/8) and the all-pass (D, 153 frames), worked out by hand at 22,050 Hz.
    ASSERT_EQ(StartMixReverb(EFFECT_REVERB, 0), 0);
    EnableMixReverb();
    SetMixReverbLevel(127);
    std::vector<int32_t> left, right;
    Impulse(3, left, right);
    struct Case {
        const char* what;
        uint32_t frame;
        int32_t wet;
    };
    // A comb's first return enters the all-pass as 8192. It leaves at once as -3/4 of that, -6144,
    // then 153 frames later as 7/16, 3584, and after another 153 as 3/4 of 3584, 2688. A second
    // return has first lost its comb's share: for B 8192 x 7/8 = 7168, and 3/4 of it is 5376.
    const Case cases[] = {
        {"B's first return", 594, -6144},
        {"the all-pass's first ring", 747, 3584},
        {"its second", 900, 2688},
        {"C's first return", 947, -6144},
        {"A's first return", 1123, -6144},
        {"B's second return: 7/8", 1188, -5376},
        {"C's second return: 7/8", 1894, -5376},
        {"A's second return: 3/4", 2246, -4608},
        {"nothing between", 593, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(left[c.frame], c.wet);
        EXPECT_EQ(right[c.frame], -c.wet);
    }
    // At the lowest level the wet signal is an eighth.
    ASSERT_EQ(StartMixReverb(EFFECT_REVERB, 0), 0);
    EnableMixReverb();
    SetMixReverbLevel(0);
    // Without the clearing, index 594 would still be the first run's -6144. The new value is -6144
    // / 8 = -768.
    left.clear();
    right.clear();
    Impulse(1, left, right);
    EXPECT_EQ(left[594], -768);
}

TEST_F(MixEffectTest, SetUpRulesAndSwitches) {
    EnableMixReverb();
    EXPECT_EQ(MixEffectOn.load(), 0) << "before any set-up";
    // Type 4 is refused with 1, where a set-up that works returns 0.
    EXPECT_EQ(StartMixReverb(4, 100), 1);
    EXPECT_EQ(StartReverb(EFFECT_ECHO, 3000), 0);
    EXPECT_EQ(EchoLine.length, 44100u) << "3,000 ms set up as 2,000";
    EnableReverb();
    EXPECT_EQ(MixEffectOn.load(), 1);
    std::vector<int32_t> left, right;
    Impulse(1, left, right);
    // Shows that the impulse did reach the line; without this, the check for an emptied line below
    // could pass on a line that was never filled.
    EXPECT_NE(EchoLine.entries[0], 0);
    // Set to 0 first, so that the 1 found below can only come from switching off.
    MixDeferConversion.store(0);
    DisableReverb();
    EXPECT_EQ(MixEffectOn.load(), 0);
    EXPECT_EQ(MixDeferConversion.load(), 1);
    for (uint32_t i = 0; i < EchoLine.length; ++i) ASSERT_EQ(EchoLine.entries[i], 0) << i;
    // Stopping drops the set-up itself, unlike switching off, so the enable that follows has
    // nothing to switch on.
    StopReverb();
    EnableReverb();
    EXPECT_EQ(MixEffectOn.load(), 0) << "after the stop";
}

TEST_F(MixEffectTest, SwitchingTheReverbOffEmptiesItsFourLines) {
    ASSERT_EQ(StartMixReverb(EFFECT_REVERB, 0), 0);
    EnableMixReverb();
    SetMixReverbLevel(127);
    std::vector<int32_t> left, right;
    // Only fills the four lines; the sums are not looked at.
    Impulse(1, left, right);
    DisableReverb();
    for (const EffectLine& line : ReverbLines)
        for (uint32_t i = 0; i < line.length; ++i) ASSERT_EQ(line.entries[i], 0) << i;
    // Switched on again, the reverb has no tail of what it held before.
    EnableReverb();
    std::vector<int32_t> silent(3 * MIX_BLOCK_FRAMES, 0);
    std::vector<int32_t> laterLeft, laterRight;
    // The input is silence throughout, so a sum other than 0 could only come from the lines. Three
    // blocks are longer than the longest line, 1,124 entries, so each entry has come round by the
    // end.
    for (uint32_t b = 0; b < 3; ++b) {
        ClearMixAccumulators();
        RunMixEffect();
        for (uint32_t i = 0; i < MIX_BLOCK_FRAMES; ++i) {
            laterLeft.push_back(MixAccumulators[2 * i]);
            laterRight.push_back(MixAccumulators[2 * i + 1]);
        }
    }
    EXPECT_EQ(laterLeft, silent);
    EXPECT_EQ(laterRight, silent);
}

TEST_F(MixEffectTest, TheTailSoundsAfterTheLastChannelEnds) {
    StartSoundOutput();
    StartReverb(EFFECT_ECHO, 100);
    EnableReverb();
    SetReverbLevel(127);
    std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(300, 30, 12000));
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_GE(id, 0);
    PlaySampleOnce(id, 255, 15, 15, 256, 0);
    host::CaptureSoundToMemory(true);
    // Time moves on by hand: each round advances the headless device and then runs the timer
    // procedure, which keeps the output supplied.
    for (int i = 0; i < 400; ++i) {
        host::headless::AdvanceSound(256);
        SoundTimerProc();
    }
    const host::CapturedSound sound = host::CapturedSoundCopy();
    // The sample ends within its first block; its echo is heard about 2,204 frames after it.
    int64_t loudLate = 0;
    // The samples are interleaved, so the step of 2 looks at the left side only, over frames 2,600
    // to 5,999. A capture that is too short leaves the peak low and the test fails instead of
    // reading past the end.
    for (size_t i = 2 * 2600; i + 1 < sound.samples.size() && i < 2 * 6000; i += 2)
        loudLate = std::max<int64_t>(loudLate, std::abs(sound.samples[i]));
    EXPECT_GT(loudLate, 1000);
}

}  // namespace
