// The car-sample replay: the buffer from the pool, the 24-bit coordinates, a human car read back
// sample by sample inside the samples recorded, pausing, the end of a playback, and a computer
// car moved along its curve the short way round.
#include "game/race/car_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/geometry.h"
#include "platform/input_queue.h"
#include "platform/memory_pool.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/race_step.h"

namespace {

class CarReplay : public ::testing::Test {
protected:
    void SetUp() override {
        InitMathTables();
        samples_.assign(CAR_SAMPLE_LIMIT, CarSample{});
        CarSamples = samples_.data();
        SampleIndex = SampleCount = 0;
        ReplayFrame = 0;
        ReplayEnded = 0;
        PauseState = 0;
        ReplayMode = REPLAY_PLAYBACK;
        ResetCarReplay();
        body_ = CarBody{};
        // Level, heading 0: lateral +x, up the height axis, forward -z.
        const int16_t level[3][3] = {{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}};
        std::memcpy(body_.Rotation, level, sizeof level);
        body_.Position = {5000, 6000, 70};
    }
    void TearDown() override {
        CarSamples = nullptr;
        SampleIndex = SampleCount = 0;
        ReplayFrame = 0;
        ReplayEnded = 0;
        PauseState = 0;
        ReplayMode = REPLAY_OFF;
    }

    // A recorded sample at index k.
    CarSample& Put(uint32_t k, int32_t car, uint32_t frame, int32_t x, int32_t z,
                   int16_t heading = 0, uint8_t speed = 0, uint16_t flags = 0) {
        const uint32_t index = SampleIndex;
        const uint32_t count = SampleCount;
        CarBody at{};
        at.Position = {x, z, 0};
        SampleIndex = k;
        const uint32_t frameNow = ReplayFrame;
        ReplayFrame = frame;
        RecordCarSample(at, car, heading, speed * 8, flags);
        ReplayFrame = frameNow;
        SampleIndex = index;
        SampleCount = count;
        return samples_[k];
    }
    // A recording of `count` samples of car 9 at frame 0.
    void Recorded(uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) Put(k, 9, 0, 1, 1);
        SampleCount = count;
    }

    // The body's forward axis lies along the heading (one heading unit is about 6 in 4.12).
    static void ExpectFacing(const CarBody& body, int32_t heading) {
        EXPECT_NEAR(body.Rotation[0][2], FixedSin(heading), 4) << heading;
        EXPECT_NEAR(body.Rotation[1][2], -FixedCos(heading), 4) << heading;
    }

    std::vector<CarSample> samples_;
    CarBody body_{};
};

TEST_F(CarReplay, CoordinatesKeepTheirSignInTwentyFourBits) {
    const struct {
        int32_t value;
        uint16_t low;
        uint8_t high;
    } cases[] = {
        {-1, 0xFFFF, 0xFF},        {0, 0, 0},
        {0x123456, 0x3456, 0x12},  {0x7FFFFF, 0xFFFF, 0x7F},
        {-0x800000, 0x0000, 0x80}, {-70000, static_cast<uint16_t>(-70000 & 0xFFFF), 0xFE},
    };
    for (const auto& c : cases) {
        const CarSample& s = Put(0, 1, 1, c.value, c.value);
        EXPECT_EQ(s.XLow, c.low) << c.value;
        EXPECT_EQ(s.XHigh, c.high) << c.value;
        EXPECT_EQ(s.ZLow, c.low) << c.value;
        EXPECT_EQ(s.ZHigh, c.high) << c.value;
        EXPECT_EQ(SampleX(s), c.value);
        EXPECT_EQ(SampleZ(s), c.value);
    }
}

TEST_F(CarReplay, TheBufferComesFromThePoolOrNotAtAll) {
    std::vector<uint8_t> memory(2 * 1024 * 1024);
    for (const uint32_t kb : {2048u, 1024u}) {
        SCOPED_TRACE(kb);
        InitMemoryPool(memory.data(), kb);
        uint8_t* before = AllocMemory(0);
        AllocCarSamples();
        EXPECT_EQ(ReadCarSampleHook, ReadCarSample);
        EXPECT_EQ(InterpolateReplayCarHook, InterpolateReplayCar);
        if (kb == 2048) {
            EXPECT_EQ(reinterpret_cast<uint8_t*>(CarSamples), before);
            EXPECT_EQ(AllocMemory(0) - before, static_cast<ptrdiff_t>(93600 * 18));
        } else {
            // No room: nothing is written, the samples are still counted.
            EXPECT_EQ(CarSamples, nullptr);
            RecordCarSample(body_, 0, 0, 0, 0);
            EXPECT_EQ(SampleCount, 1u);
            ReplayMode = REPLAY_PLAYBACK;
            EXPECT_EQ(ReadCarSample(body_, 0, 1), 0);
            EXPECT_EQ(ReplayEnded.load(), 1);
            ReplayEnded = 0;
        }
    }
    ReadCarSampleHook = nullptr;
    InterpolateReplayCarHook = nullptr;
    ForgetMemoryPool();
}

TEST_F(CarReplay, APlaybackKeepsTheCountARecordingStartsAfresh) {
    for (const uint16_t mode : {REPLAY_PLAYBACK, REPLAY_RECORD}) {
        SampleIndex = 500;
        SampleCount = 500;
        ReplayFrame = 40;
        ReplayCars[3].Started = 1;
        ReplayCars[3].ReadIndex = 77;
        ReplayMode = mode;
        ResetCarReplay();
        EXPECT_EQ(SampleIndex, 0u);
        EXPECT_EQ(ReplayFrame, 0u);
        EXPECT_EQ(ReplayCars[3].Started, 0);
        EXPECT_EQ(ReplayCars[3].ReadIndex, 0u);
        EXPECT_EQ(SampleCount, mode == REPLAY_PLAYBACK ? 500u : 0u);
    }
}

TEST_F(CarReplay, FewerThanAHundredAndFourSamplesMoveNoCar) {
    for (const uint32_t count : {103u, 104u}) {
        SCOPED_TRACE(count);
        SetUp();
        Recorded(count);
        Put(0, 0, 1, 1234, -567, 1024, 0, 3);
        EXPECT_EQ(ReadCarSample(body_, 0, 1), 3);
        const bool moved = count == 104;
        EXPECT_EQ(body_.Position.x, moved ? 1234 : 5000);
        EXPECT_EQ(body_.Position.y, moved ? -567 : 6000);
        ExpectFacing(body_, moved ? 1024 : 0);
        // A computer car's curve is no different.
        Put(1, 4, 2, 800, 900);
        ReplayFrame = 2;
        CarBody computer = body_;
        InterpolateReplayCar(computer, 4);
        EXPECT_EQ(computer.Position.x, moved ? 800 : body_.Position.x);
    }
}

// A human car played back stands at twice the half height its sample holds; a sample whose half
// height is 0 leaves the car's height as it was.
TEST_F(CarReplay, AHumanCarTakesTwiceItsSamplesHalfHeight) {
    const struct {
        int16_t halfHeight;
        int32_t height;
    } cases[] = {{35, 70}, {-12, -24}, {210, 420}, {0, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.halfHeight);
        SetUp();
        body_.Position.z = 333;
        Recorded(120);
        Put(0, 0, 1, 100, 200).Y = c.halfHeight;
        ReadCarSample(body_, 0, 1);
        EXPECT_EQ(body_.Position.x, 100);
        EXPECT_EQ(body_.Position.z, c.height);
    }
}

// The window looked through for the car's sample lies inside what was written: near the start
// it would begin before the buffer, near the end past the samples recorded (where a sample left
// from an earlier, longer recording may still lie).
TEST_F(CarReplay, TheSampleIsLookedForOnlyAmongTheSamplesRecorded) {
    const struct {
        const char* what;
        uint32_t index;   // SampleIndex before the step
        uint32_t sample;  // where the car's own sample lies
        bool stale;       // a matching sample past the count
    } cases[] = {
        {"at the very start", 0, 0, false},
        {"near the start", 20, 0, false},
        {"31 back", 31, 1, false},
        {"32 ahead", 100, 133, false},
        {"near the end, a stale sample past it", 150, 140, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Recorded(160);
        Put(c.sample, 0, 777, -2000, 3000, 0, 0, 5);
        if (c.stale) Put(170, 0, 777, 99999, 99999, 0, 0, 1);
        SampleIndex = c.index;
        EXPECT_EQ(ReadCarSample(body_, 0, 777), 5);
        EXPECT_EQ(SampleIndex, c.index + 1);
        EXPECT_EQ(body_.Position.x, -2000);
        EXPECT_EQ(body_.Position.y, 3000);
        EXPECT_EQ(ReplayEnded.load(), 0);
    }
    // No sample of the car in the window: the last one looked at, the window's lowest. The
    // car's own sample 32 back or 33 ahead lies just outside it.
    const struct {
        uint32_t index, lowest;
        int32_t own;  // where the car's own sample lies, from the index + 1; 0 none
    } misses[] = {{10, 0, 0}, {40, 10, -32}, {40, 10, 33}};
    for (const auto& m : misses) {
        SCOPED_TRACE(testing::Message() << m.index << " " << m.own);
        SetUp();
        Recorded(160);
        Put(m.lowest, 9, 5, -40, -50, 0, 0, 6);
        if (m.own != 0)
            Put(static_cast<uint32_t>(static_cast<int32_t>(m.index) + 1 + m.own), 0, 777, 5555,
                5555, 0, 0, 1);
        SampleIndex = m.index;
        EXPECT_EQ(ReadCarSample(body_, 0, 777), 6);
        EXPECT_EQ(body_.Position.x, -40);
    }
}

TEST_F(CarReplay, APlaybackEndsAtTheCountOrNearTheBuffersEnd) {
    const struct {
        uint32_t count, index;
        bool ends;
    } cases[] = {
        {200, 198, false},
        {200, 199, true},  // the next sample would be the count
        {CAR_SAMPLE_LIMIT + 50, REPLAY_LAST_SAMPLE - 2, false},
        {CAR_SAMPLE_LIMIT + 50, REPLAY_LAST_SAMPLE - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.index);
        SetUp();
        SampleCount = c.count;
        SampleIndex = c.index;
        Put(c.index, 0, 9, 10, 10, 0, 0, 2);
        EXPECT_EQ(ReadCarSample(body_, 0, 9), c.ends ? 0 : 2);
        EXPECT_EQ(ReplayEnded.load(), c.ends ? 1 : 0);
    }
    // A computer car ends the playback at the frame of the last sample.
    SetUp();
    ReplayFrame = REPLAY_LAST_SAMPLE;
    InterpolateReplayCar(body_, 3);
    EXPECT_EQ(ReplayEnded.load(), 1);
}

TEST_F(CarReplay, PausingFreezesTheCarsAndTheReadIndex) {
    Recorded(300);
    Put(50, 0, 60, 111, 222, 0, 0, 7);
    Put(51, 0, 61, 333, 444, 0, 0, 8);
    Put(52, 5, 60, 700, 0, 1024, 10, 1);
    Put(130, 5, 86, 700 + 26 * 80, 0, 1024, 10, 2);
    SampleIndex = 50;
    // The computer car is under way on its curve.
    CarBody computer = body_;
    ReplayFrame = 60;
    InterpolateReplayCar(computer, 5);
    ReplayFrame = 61;
    InterpolateReplayCar(computer, 5);
    EXPECT_GT(computer.Position.x, 700);
    EXPECT_LT(computer.Position.x, 700 + 26 * 80);
    const LongVector human = body_.Position;
    const LongVector moving = computer.Position;
    const ReplayCarState state = ReplayCars[5];
    PauseState = 1;
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(ReadCarSample(body_, 0, 61), 7);  // the flags at the index, nothing more
        EXPECT_EQ(InterpolateReplayCar(computer, 5), state.PrevFlags);
    }
    EXPECT_EQ(SampleIndex, 50u);
    EXPECT_EQ(std::memcmp(&body_.Position, &human, sizeof human), 0);
    EXPECT_EQ(std::memcmp(&computer.Position, &moving, sizeof moving), 0);
    EXPECT_EQ(ReplayCars[5].ReadIndex, state.ReadIndex);
    PauseState = 0;
    EXPECT_EQ(ReadCarSample(body_, 0, 61), 8);
    EXPECT_EQ(body_.Position.x, 333);
}

TEST_F(CarReplay, AComputerCarRunsAlongItsCurveFromSampleToSample) {
    constexpr int32_t CARS = 26;
    Recorded(300);
    // Car 3 along +x at 96 units a step: sampled every 26 steps.
    const uint32_t first = 3, second = first + CARS, third = second + CARS;
    Put(10, 3, first, 0, 0, 1024, 12, 1);
    Put(40, 3, second, 2496, 0, 1024, 12, 2);
    Put(70, 3, third, 4992, 0, 1024, 12, 4);
    int32_t lastX = -1;
    for (uint32_t frame = 1; frame <= third; ++frame) {
        SCOPED_TRACE(frame);
        ReplayFrame = frame;
        const uint16_t flags = InterpolateReplayCar(body_, 3);
        if (frame <= first) {
            EXPECT_EQ(body_.Position.x, 0);  // the first sample holds it
            continue;
        }
        EXPECT_EQ(flags, frame <= second ? 1 : 2);  // the earlier key's flags
        EXPECT_GT(body_.Position.x, lastX);
        EXPECT_NEAR(body_.Position.y, 0, 1);
        ExpectFacing(body_, 1024);
        lastX = body_.Position.x;
        if (frame == second) {
            EXPECT_EQ(body_.Position.x, 2496);
        }
    }
    EXPECT_EQ(body_.Position.x, 4992);
    EXPECT_EQ(ReplayCars[3].ReadIndex, 70u);
}

TEST_F(CarReplay, AComputerCarTurnsTheShortWayRound) {
    Recorded(300);
    Put(10, 3, 3, 0, 0, 4000, 0, 0);
    Put(40, 3, 29, 0, 0, 100, 0, 0);
    const struct {
        uint32_t frame;
        int32_t heading;
    } steps[] = {{3, 4000}, {16, (4000 + 196 / 2) & 4095}, {29, 100}};
    for (const auto& s : steps) {
        ReplayFrame = s.frame;
        InterpolateReplayCar(body_, 3);
        SCOPED_TRACE(s.frame);
        ExpectFacing(body_, s.heading);
    }
}

// A computer car going round a bend: it drives a circle at 96 units a step, turning 256 heading
// units (a sixteenth of a turn) between its samples 26 steps apart, each sample facing along the
// circle. Between samples the replay's curve leaves each sample in the direction the car arrived
// there and arrives at the next along its heading, so the car stays on the circle, well off the
// straight chord between the samples, and turns with it.
TEST_F(CarReplay, AComputerCarFollowsTheBendBetweenItsSamples) {
    constexpr int32_t GAP = 26, SPEED = 96, TURN = 256, KEYS = 6;
    constexpr double PI = 3.14159265358979;
    // Radius: the arc of one gap over its angle in radians.
    const double radius = GAP * SPEED / (TURN * 2 * PI / 4096);
    const double cx = 40000, cz = -30000;
    // On the circle, heading h moves the car along (sin h, -cos h): it stands at the centre minus
    // the radius times (cos h, sin h).
    const auto at = [&](double heading, double& x, double& z) {
        const double a = heading * 2 * PI / 4096;
        x = cx - radius * std::cos(a);
        z = cz - radius * std::sin(a);
    };
    Recorded(400);
    const int32_t h0 = 3900;  // the bend goes on through heading 0
    for (int32_t k = 0; k < KEYS; ++k) {
        double x = 0, z = 0;
        at(h0 + k * TURN, x, z);
        Put(static_cast<uint32_t>(10 + 30 * k), 3, static_cast<uint32_t>(3 + GAP * k),
            static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(z)),
            static_cast<int16_t>((h0 + k * TURN) & 4095), SPEED / 8);
    }
    const double sagitta = radius * (1 - std::cos(TURN * PI / 4096));
    ASSERT_GT(sagitta, 100.0) << "the chord lies well inside the bend";
    // From the second sample on the curve knows how the car arrived.
    const uint32_t from = 3 + GAP, to = 3 + GAP * (KEYS - 1);
    double worst = 0;
    for (uint32_t frame = 1; frame <= to; ++frame) {
        ReplayFrame = frame;
        InterpolateReplayCar(body_, 3);
        if (frame < from) continue;
        SCOPED_TRACE(frame);
        const double off = std::hypot(body_.Position.x - cx, body_.Position.y - cz) - radius;
        worst = std::max(worst, std::abs(off));
        EXPECT_LT(std::abs(off), 12.0) << "on the circle";
        // The heading turns evenly from sample to sample.
        const uint32_t since = (frame - 3) % GAP;
        const int32_t heading = h0 + static_cast<int32_t>((frame - 3) / GAP) * TURN +
                                static_cast<int32_t>(since) * TURN / GAP;
        ExpectFacing(body_, heading & 4095);
        EXPECT_EQ(body_.Position.z, 70) << "the car keeps its height";
    }
    EXPECT_LT(worst, sagitta / 8);
}

// A computer car whose samples have run out stays at its last one, also when the buffer still
// holds, just past this recording, a sample of the car left from an earlier, longer session.
TEST_F(CarReplay, AComputerCarPastItsLastSampleIgnoresAnOlderSessionsSamples) {
    Recorded(300);
    Put(250, 3, 100, 1000, -500, 1024, 12, 2);
    Put(300, 3, 200, 90000, 90000, 0, 12, 6);
    for (uint32_t frame = 1; frame <= 200; ++frame) {
        ReplayFrame = frame;
        const uint16_t flags = InterpolateReplayCar(body_, 3);
        if (frame < 100) continue;
        SCOPED_TRACE(frame);
        EXPECT_EQ(body_.Position.x, 1000);
        EXPECT_EQ(body_.Position.y, -500);
        EXPECT_EQ(flags, 0) << "a single key: its earlier flags are none";
    }
    EXPECT_EQ(ReplayCars[3].ReadIndex, 250u);
}

// A half turn between two samples has no short way: the difference is taken as -2048, so the car
// turns through 3072 (not 1024) half way.
TEST_F(CarReplay, AComputerCarTurnsAHalfTurnTheNegativeWay) {
    Recorded(300);
    Put(10, 3, 3, 0, 0, 0, 0, 0);
    Put(40, 3, 29, 0, 0, 2048, 0, 0);
    const struct {
        uint32_t frame;
        int32_t heading;
    } steps[] = {{3, 0}, {16, 3072}, {29, 2048}};
    for (const auto& s : steps) {
        ReplayFrame = s.frame;
        InterpolateReplayCar(body_, 3);
        SCOPED_TRACE(s.frame);
        ExpectFacing(body_, s.heading);
    }
}

}  // namespace
