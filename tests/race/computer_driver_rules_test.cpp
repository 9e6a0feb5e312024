// The computer drivers' rules one at a time, each against a table of cases: the car in the way
// and the car close behind, the overtaking and following gaps, leaving the box, keeping to the
// line, the distance and lap count, and the integration of speed, heading and position.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine3d/geometry.h"
#include "race/computer_drivers.h"
#include "race/racing_lines.h"
#include "tests/support/driver_scenario.h"
#include "tests/support/line_fixture.h"
#include "tools/circuit_files_writer.h"

namespace {

// Two records with the running-order globals they read; no line graph. The lap is 100,000 long,
// a car is slow below 100, and the ranges are the race's.
class DriverRules : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {LapLength,     AiSlowSpeed, AiPressureRange, AiBehindRange,
                 AiBehindWidth, AiAccel,     AiBrake};
        Reset();
    }
    // The globals and the two records as every case starts.
    void Reset() {
        LapLength = 100000;
        AiSlowSpeed = 100;
        AiPressureRange = 2560;
        AiBehindRange = 2048;
        AiBehindWidth = 384;
        AiAccel = 180;
        AiBrake = 546;
        for (CarAI& ai : CarAIs) ai = CarAI{};
        for (int k = 0; k < 2; ++k) {
            CarAI& ai = CarAIs[k];
            ai.Mode = AI_RACING;
            ai.Computer = 1;
            ai.Laps = 1;
            ai.LaneWidth = 256;
            ai.SideWidth = 384;
            ai.FollowGap = 640;
            ai.Speed = 50;
            ai.Skill = 4096;
            ai.LastBehind = &ai;
            ai.CarIndex = static_cast<uint8_t>(k);
        }
        me.Distance = 10000;
        me.Node = &mine;
        other.Node = &theirs;
        RunningOrderCount = 2;
    }
    void TearDown() override {
        LapLength = saved[0];
        AiSlowSpeed = saved[1];
        AiPressureRange = saved[2];
        AiBehindRange = saved[3];
        AiBehindWidth = saved[4];
        AiAccel = saved[5];
        AiBrake = saved[6];
        for (CarAI& ai : CarAIs) ai = CarAI{};
        RunningOrderCount = 0;
    }
    // The other car `gap` ahead of me (or behind, negative): the track order puts it first when
    // ahead.
    void OtherAt(int32_t gap) {
        other.Distance = me.Distance + gap;
        TrackOrder[1] = gap >= 0 ? &other : &me;
        TrackOrder[2] = gap >= 0 ? &me : &other;
    }
    int32_t MyEntry() const { return TrackOrder[1] == &me ? 1 : 2; }

    CarAI& me = CarAIs[0];
    CarAI& other = CarAIs[1];
    LineNode mine{}, theirs{};
    std::array<int32_t, 7> saved{};
};

// Ahead within 15,359: a car is in the way when it lies across within the lane width (my own,
// or for a free car or one a lap ahead 512 when it is fast and 300 + speed x 212 / slow speed
// otherwise), both outside the pit lane; or when both are in the pit lane and it does not stand
// in its box. A car in the way is followed unless it is faster, more than 2560 ahead and the
// start run is over. A driven car faster than 10 heading for my node is followed as well.
TEST_F(DriverRules, TheCarInTheWay) {
    struct Case {
        const char* what;
        int32_t gap, lateral;
        uint8_t mode;
        int16_t speed;
        uint32_t laps;
        uint8_t myPit, itsPit, startRun;
        bool sameNode;
        bool near, following;
    };
    const Case cases[] = {
        {"inside my lane", 1000, 255, AI_RACING, 40, 1, 0, 0, 0, false, true, true},
        {"inside on the other side", 1000, -255, AI_RACING, 40, 1, 0, 0, 0, false, true, true},
        {"on my lane's edge", 1000, 256, AI_RACING, 40, 1, 0, 0, 0, false, false, false},
        {"a fast free car: 512", 1000, 511, AI_FREE, 200, 1, 0, 0, 0, false, true, true},
        {"outside it", 1000, 512, AI_FREE, 200, 1, 0, 0, 0, false, false, false},
        {"a slow free car: 300 + 50 x 212 / 100", 1000, 405, AI_FREE, 50, 1, 0, 0, 0, false, true,
         true},
        {"outside it", 1000, 406, AI_FREE, 50, 1, 0, 0, 0, false, false, false},
        {"a free car at speed 100 is slow", 1000, 511, AI_FREE, 100, 1, 0, 0, 0, false, true, true},
        {"its width is then 512", 1000, 512, AI_FREE, 100, 1, 0, 0, 0, false, false, false},
        {"a standing free car: 300", 1000, 299, AI_FREE, 0, 1, 0, 0, 0, false, true, true},
        {"outside it", 1000, 300, AI_FREE, 0, 1, 0, 0, 0, false, false, false},
        {"a fast car a lap ahead: 512", 1000, 400, AI_RACING, 200, 2, 0, 0, 0, false, true, true},
        {"the same car on my lap: my lane", 1000, 400, AI_RACING, 200, 1, 0, 0, 0, false, false,
         false},
        {"a slow car a lap ahead: 363", 1000, 362, AI_RACING, 30, 2, 0, 0, 0, false, true, true},
        {"outside it", 1000, 363, AI_RACING, 30, 2, 0, 0, 0, false, false, false},
        {"the last gap looked at", 15359, 0, AI_RACING, 40, 1, 0, 0, 0, false, true, true},
        {"too far ahead", 15360, 0, AI_RACING, 40, 1, 0, 0, 0, false, false, false},
        {"a faster car beyond 2560: not followed", 3000, 0, AI_RACING, 60, 1, 0, 0, 0, false, true,
         false},
        {"a faster car within 2560", 2560, 0, AI_RACING, 60, 1, 0, 0, 0, false, true, true},
        {"a faster car on the start run", 3000, 0, AI_RACING, 60, 1, 0, 0, 1, false, true, true},
        {"on the start run any lane is in the way", 3000, 5000, AI_RACING, 40, 1, 0, 0, 1, false,
         true, true},
        {"it is in the pit lane, I am not", 1000, 0, AI_RACING, 40, 1, 0, 2, 0, false, false,
         false},
        {"I am in the pit lane, it is not", 1000, 0, AI_RACING, 40, 1, 2, 0, 0, false, false,
         false},
        {"both in the pit lane, any lane", 1000, 3000, AI_PIT_LANE, 40, 1, 2, 2, 0, false, true,
         true},
        {"both in the pit lane after the boxes", 1000, 3000, AI_PIT_LANE, 40, 1, 6, 6, 0, false,
         true, true},
        {"it stands in its box", 1000, 3000, AI_PIT_LANE, 40, 1, 2, 4, 0, false, false, false},
        {"I turn into my box: nothing ahead counts", 1000, 3000, AI_PIT_LANE, 40, 1, 3, 2, 0, false,
         false, false},
        {"I stand in it", 1000, 3000, AI_PIT_LANE, 40, 1, 4, 2, 0, false, false, false},
        {"I leave it", 1000, 3000, AI_PIT_LANE, 40, 1, 5, 2, 0, false, false, false},
        {"both wanting a stop: still on the track", 1000, 0, AI_RACING, 40, 1, 1, 1, 0, false, true,
         true},
        {"heading for my node", 1000, 3000, AI_RACING, 11, 1, 0, 0, 0, true, true, true},
        {"heading for it at 10", 1000, 3000, AI_RACING, 10, 1, 0, 0, 0, true, false, false},
        {"a free car heading for it", 1000, 3000, AI_FREE, 50, 1, 0, 0, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        OtherAt(c.gap);
        other.Lateral = c.lateral;
        other.Mode = c.mode;
        other.Speed = c.speed;
        other.Laps = c.laps;
        other.PitState = c.itsPit;
        other.Node = c.sameNode ? &mine : &theirs;
        me.PitState = c.myPit;
        me.StartRun = c.startRun;
        FindCarAhead();
        EXPECT_EQ(me.Near == &other, c.near);
        EXPECT_EQ(me.Following, c.following ? 1 : 0);
        EXPECT_EQ(me.SameNode, c.sameNode && c.near ? 1 : 0);
        EXPECT_EQ(me.Pressed, 0);
    }
}

// Behind, while not in the pit lane: the first car within 2048 and 384 across presses me; the
// car directly behind counts its steps while it stays within 2560.
TEST_F(DriverRules, TheCarCloseBehind) {
    struct Case {
        int32_t gap, lateral;
        uint8_t myPit;
        bool pressed;
    };
    const Case cases[] = {
        {-2047, 383, 0, true},  {-2047, -383, 0, true}, {-2048, 0, 0, false},
        {-1000, 384, 0, false}, {-10, 0, 1, true},      {-10, 0, 2, false},
    };
    for (const Case& c : cases) {
        Reset();
        OtherAt(c.gap);
        other.Lateral = c.lateral;
        me.PitState = c.myPit;
        FindCarAhead();
        EXPECT_EQ(me.Pressed, c.pressed ? 1 : 0) << c.gap << " " << c.lateral << " " << +c.myPit;
        EXPECT_EQ(me.Near == &other, c.pressed) << c.gap << " " << c.lateral;
        EXPECT_EQ(me.Following, 0);
    }

    Reset();
    OtherAt(-2560);
    me.Yield = 1;
    FindCarAhead();
    EXPECT_EQ(me.LastBehind, &other) << "a new car behind";
    EXPECT_EQ(me.BehindSteps, 0u);
    EXPECT_EQ(me.Yield, 0);
    FindCarAhead();
    FindCarAhead();
    EXPECT_EQ(me.BehindSteps, 2u) << "the same car within 2560";
    OtherAt(-2561);
    FindCarAhead();
    EXPECT_EQ(me.BehindSteps, 0u) << "dropped back";
    OtherAt(-100);
    FindCarAhead();
    me.BehindSteps = 32000;
    FindCarAhead();
    EXPECT_EQ(me.BehindSteps, 0u) << "restarts above 32,000";
}

// A car wants to overtake one that is not faster and at most 3840 ahead when the gap is below
// (640 for a driven car, 1024 for a free one) + 256 + dv x 128 / 3, dv at least 0.
TEST_F(DriverRules, TheGapThatMakesACarWantToOvertake) {
    struct Case {
        uint8_t mode;
        int16_t speed;
        int32_t dv, gap;
        bool wants;
    };
    const Case cases[] = {
        {AI_RACING, 50, 0, 895, true},    {AI_RACING, 50, 0, 896, false},
        {AI_FREE, 50, 0, 1279, true},     {AI_FREE, 50, 0, 1280, false},
        {AI_RACING, 50, 3, 1023, true},   {AI_RACING, 50, 3, 1024, false},
        {AI_RACING, 50, -5, 895, true},   {AI_RACING, 50, -5, 896, false},
        {AI_RACING, 51, 0, 100, false},  // faster than me
        {AI_RACING, 50, 100, 3840, true}, {AI_RACING, 50, 100, 3841, false},
    };
    for (const Case& c : cases) {
        Reset();
        other.Mode = c.mode;
        other.Speed = c.speed;
        me.Near = &other;
        EXPECT_EQ(WantsToOvertake(me, c.dv, c.gap), c.wants)
            << +c.mode << " " << c.speed << " dv " << c.dv << " gap " << c.gap;
    }
}

// Following brakes when the gap is below (640 driven, 1024 free) + dv x 128 / 3: hard behind a
// braking car, gently otherwise.
TEST_F(DriverRules, FollowingBrakesWithinTheFollowingGap) {
    struct Case {
        uint8_t mode;
        int32_t itsAccel, dv, gap;
        int32_t accel;
    };
    const int32_t kept = 77;
    const Case cases[] = {
        {AI_RACING, 0, 0, 639, -180},  {AI_RACING, 0, 0, 640, kept}, {AI_RACING, -5, 0, 639, -546},
        {AI_RACING, 5, 0, 639, -180},  {AI_FREE, 0, 0, 1023, -180},  {AI_FREE, 0, 0, 1024, kept},
        {AI_RACING, 0, 3, 767, -180},  {AI_RACING, 0, 3, 768, kept}, {AI_RACING, 0, -3, 511, -180},
        {AI_RACING, 0, -3, 512, kept},
    };
    for (const Case& c : cases) {
        Reset();
        other.Mode = c.mode;
        other.Accel = c.itsAccel;
        me.Near = &other;
        me.Accel = kept;
        FollowBrake(me, c.dv, c.gap);
        EXPECT_EQ(me.Accel, c.accel) << +c.mode << " dv " << c.dv << " gap " << c.gap;
    }
}

// While changing lanes a car looks only ahead, nearest first within 15,360 along the lap, for a
// car inside a corridor along its heading from 15,360 behind to 15,360 ahead: half as wide as
// 256 for a slow driven car, 300 for a slow free one, 384 for a driven one and 512 for a free
// one. A retired car is never in the way, and nobody behind presses a car changing lanes.
TEST_F(DriverRules, ACarChangingLanesFollowsACarInItsCorridor) {
    struct Case {
        const char* what;
        int32_t gap;           // along the lap, ahead when positive
        int32_t side, along;   // across my heading (my heading is 0: ahead is -z) and along it
        uint8_t mode, retired;
        int16_t speed;
        bool following;
    };
    const Case cases[] = {
        {"a slow driven car inside 256", 1000, 255, 1000, AI_RACING, 0, 99, true},
        {"on the other side", 1000, -255, 1000, AI_RACING, 0, 99, true},
        {"on 256", 1000, 256, 1000, AI_RACING, 0, 99, false},
        {"a driven car at the slow speed: 384", 1000, 383, 1000, AI_RACING, 0, 100, true},
        {"on 384", 1000, 384, 1000, AI_RACING, 0, 100, false},
        {"a slow free car inside 300", 1000, 299, 1000, AI_FREE, 0, 50, true},
        {"on 300", 1000, 300, 1000, AI_FREE, 0, 50, false},
        {"a free car inside 512", 1000, 511, 1000, AI_FREE, 0, 200, true},
        {"on 512", 1000, 512, 1000, AI_FREE, 0, 200, false},
        {"retired", 1000, 0, 1000, AI_FREE, 2, 0, false},
        {"15,360 ahead along my heading", 1000, 0, 15360, AI_RACING, 0, 50, true},
        {"beyond it", 1000, 0, 15361, AI_RACING, 0, 50, false},
        {"15,360 behind along my heading", 1000, 0, -15360, AI_RACING, 0, 50, true},
        {"beyond it", 1000, 0, -15361, AI_RACING, 0, 50, false},
        {"the last gap along the lap looked at", 15359, 0, 1000, AI_RACING, 0, 50, true},
        {"too far along the lap", 15360, 0, 1000, AI_RACING, 0, 50, false},
        {"close behind in my corridor", -100, 0, -100, AI_RACING, 0, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        OtherAt(c.gap);
        me.LaneChange = 1;
        me.Heading = 0;
        me.X = 50000;
        me.Z = 50000;
        other.X = me.X + c.side;
        other.Z = me.Z - c.along;
        other.Lateral = 5000;  // across the line: not what the corridor measures
        other.Mode = c.mode;
        other.Retired = c.retired;
        other.Speed = c.speed;
        FindCarAhead();
        EXPECT_EQ(me.Following, c.following ? 1 : 0);
        EXPECT_EQ(me.Near == &other, c.following);
        EXPECT_EQ(me.Pressed, 0);
        EXPECT_EQ(me.SameNode, 0);
    }
}

// In the pit lane a following car brakes within the following gap of the car it follows,
// measured straight from one to the other, not along the lap.
TEST_F(DriverRules, InThePitLaneAFollowingCarBrakesByTheStraightDistance) {
    struct Case {
        const char* what;
        uint8_t pit, following;
        int32_t dx, dz;
        int16_t mySpeed;
        int32_t itsAccel;
        int32_t accel;
    };
    const int32_t kept = 77;
    const Case cases[] = {
        {"within 640", PIT_LANE_OUT, 1, 639, 0, 50, 0, -180},
        {"at 640", PIT_LANE_OUT, 1, 640, 0, 50, 0, kept},
        {"across: 639.5", PIT_LANE_OUT, 1, 400, 499, 50, 0, -180},
        {"across: 640", PIT_LANE_OUT, 1, 400, 500, 50, 0, kept},
        {"behind a braking car", PIT_LANE_OUT, 1, 0, -639, 50, -5, -546},
        {"closing by 3: 768", PIT_LANE_OUT, 1, 767, 0, 53, 0, -180},
        {"closing by 3, at 768", PIT_LANE_OUT, 1, 768, 0, 53, 0, kept},
        {"slower than it", PIT_LANE_OUT, 1, 639, 0, 40, 0, -180},
        {"before the box", PIT_LANE_IN, 1, 639, 0, 50, 0, -180},
        {"not following", PIT_LANE_OUT, 0, 100, 0, 50, 0, kept},
        {"not following, before the box", PIT_LANE_IN, 0, 100, 0, 50, 0, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        OtherAt(20000);  // far along the lap
        me.Mode = other.Mode = AI_PIT_LANE;
        me.PitState = c.pit;
        other.PitState = PIT_LANE_IN;
        me.PitTimer = 100;
        me.X = me.Z = 100000;  // far from every box
        other.X = me.X + c.dx;
        other.Z = me.Z + c.dz;
        me.Speed = c.mySpeed;
        other.Accel = c.itsAccel;
        me.Following = c.following;
        me.Near = &other;
        me.Accel = kept;
        DriveInPitLane(me);
        EXPECT_EQ(me.Accel, c.accel);
        EXPECT_EQ(me.PitState, c.pit);
    }
}

// A car stays in its box while a car moving through the pit lane is within 2560 ahead or 3840
// behind.
TEST_F(DriverRules, LeavingTheBoxWaitsForThePitLaneTraffic) {
    struct Case {
        uint8_t pit;
        int32_t offset;
        bool leaves;
    };
    const Case cases[] = {
        {PIT_LANE_IN, 2560, false},  {PIT_LANE_IN, 2561, true},    {PIT_LANE_IN, -3840, false},
        {PIT_LANE_IN, -3841, true},  {PIT_STANDING, 100, true},    {PIT_WANTED, 100, true},
        {PIT_NONE, -100, true},      {PIT_TURNING_IN, 100, false}, {PIT_LEAVING, -100, false},
        {PIT_LANE_OUT, 2000, false},
    };
    for (const Case& c : cases) {
        Reset();
        OtherAt(c.offset);
        me.PitState = PIT_STANDING;
        other.PitState = c.pit;
        EXPECT_EQ(CanLeaveBox(MyEntry()), c.leaves) << +c.pit << " at " << c.offset;
    }
}

// On the line graph of a default circuit.
class DriverRulesOnALine : public testing_support::DriverScenario {
protected:
    // Two cars in the middle lane, me in section 20 and the other in 40, and the node I come back
    // to the racing line at (none when it is null).
    struct BackToTheLine {
        CarAI& me;
        CarAI& other;
        const LineNode* target;
    };
    BackToTheLine MeAndACarAhead() {
        CarAI& me = AddCar(20, 1);
        CarAI& other = AddCar(40, 1);
        return {me, other, NextNode(me.Node)};
    }
};

// Coming back to the racing line from the middle lane waits for the cars about the target node:
// behind within 1280 one closer than the side width (twice it for a free car, 2560 on the start
// run) keeps me in my lane; ahead one closer than 512 (2560 on the start run) does; one closer
// than the following gap (+ 256 when it is a lap ahead, + closing speed x 128 / 3) makes me
// brake on my way.
TEST_F(DriverRulesOnALine, KeepingToTheLineWaitsForTheCarsAboutTheTarget) {
    ASSERT_TRUE(LoadCircuit(0));
    auto [me, other, target] = MeAndACarAhead();
    ASSERT_NE(target, nullptr);
    struct Case {
        const char* what;
        int32_t gap;  // of the other car, ahead when positive
        uint8_t mode;
        int16_t mySpeed;
        uint32_t laps;
        int32_t itsAccel;
        uint8_t startRun;
        bool keeps;
        int32_t accel;  // mine afterwards (0 untouched)
    };
    const int32_t accel = AiAccel, brake = AiBrake;
    const Case cases[] = {
        {"ahead within 512", 511, AI_RACING, 50, 1, 0, 0, false, 0},
        {"ahead within the following gap", 639, AI_RACING, 50, 1, 0, 0, true, -accel},
        {"ahead at the following gap", 640, AI_RACING, 50, 1, 0, 0, true, 0},
        {"ahead and braking", 600, AI_RACING, 50, 1, -1, 0, true, -brake},
        {"a lap ahead within the gap + 256", 895, AI_RACING, 50, 2, 0, 0, true, -accel},
        {"a lap ahead at the gap + 256", 896, AI_RACING, 50, 2, 0, 0, true, 0},
        {"closing by 3: the gap + 128", 767, AI_RACING, 53, 1, 0, 0, true, -accel},
        {"closing by 3, at the gap + 128", 768, AI_RACING, 53, 1, 0, 0, true, 0},
        {"ahead on the start run within 2560", 2559, AI_RACING, 50, 1, 0, 1, false, 0},
        {"ahead on the start run beyond", 2560, AI_RACING, 50, 1, 0, 1, true, 0},
        {"behind within the side width", -383, AI_RACING, 50, 1, 0, 0, false, 0},
        {"behind at the side width", -384, AI_RACING, 50, 1, 0, 0, true, 0},
        {"behind on the start run within 2560", -1279, AI_RACING, 50, 1, 0, 1, false, 0},
        {"behind on the start run, 1280 back", -1280, AI_RACING, 50, 1, 0, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.Distance = 20000;
        me.Speed = c.mySpeed;
        me.Accel = 0;
        me.StartRun = c.startRun;
        me.Pressed = 0;
        me.Laps = 1;
        other.Distance = me.Distance + c.gap;
        other.Lateral = target->TrackT;
        other.Mode = c.mode;
        other.Speed = 50;
        other.Laps = c.laps;
        other.Accel = c.itsAccel;
        RunningOrderCount = 2;
        TrackOrder[1] = c.gap > 0 ? &other : &me;
        TrackOrder[2] = c.gap > 0 ? &me : &other;
        EXPECT_EQ(KeepToLine(TrackOrder[1] == &me ? 1 : 2), c.keeps);
        EXPECT_EQ(me.Accel, c.accel);
    }
}

// Which cars count for the target node of a car coming back to the line: one across near the
// target that is driven, or free and nearer to the target than I am; or one driven towards my
// own node while moving. Ahead, one that counts closer than 512 (driven) or 1024 (free) keeps me
// in my lane.
TEST_F(DriverRulesOnALine, TheCarsThatCountForTheTarget) {
    ASSERT_TRUE(LoadCircuit(0));
    auto [me, other, target] = MeAndACarAhead();
    ASSERT_NE(target, nullptr);
    LineNode* otherNode = other.Node;
    const int32_t myX = me.X, myZ = me.Z;
    struct Case {
        const char* what;
        int32_t gap;
        uint8_t mode;
        bool across, nearer, headsForMine;
        int16_t speed;
        bool keeps;
    };
    const Case cases[] = {
        {"a free car nearer the target, within 1024", 1023, AI_FREE, true, true, false, 50, false},
        {"a free car nearer the target, at 1024", 1024, AI_FREE, true, true, false, 50, true},
        {"a free car farther from it", 700, AI_FREE, true, false, false, 50, true},
        {"a free car off the target", 700, AI_FREE, false, true, false, 50, true},
        {"driven towards my node", 511, AI_RACING, false, false, true, 50, false},
        {"driven towards my node, standing", 511, AI_RACING, false, false, true, 0, true},
        {"free, towards my node", 511, AI_FREE, false, false, true, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.Distance = 20000;
        me.Speed = 50;
        me.Accel = 0;
        me.StartRun = 0;
        me.Pressed = 0;
        me.Laps = 1;
        other.Distance = me.Distance + c.gap;
        other.Lateral = c.across ? target->TrackT : target->TrackT + 5000;
        other.Mode = c.mode;
        other.Speed = c.speed;
        other.Laps = 1;
        other.Accel = 0;
        other.Node = c.headsForMine ? me.Node : otherNode;
        // Nearer: on the target itself; farther: as far behind me as the target is ahead.
        other.X = c.nearer ? target->X : myX - (target->X - myX);
        other.Z = c.nearer ? target->Z : myZ - (target->Z - myZ);
        RunningOrderCount = 2;
        TrackOrder[1] = &other;
        TrackOrder[2] = &me;
        EXPECT_EQ(KeepToLine(2), c.keeps);
    }
}

// Pressed by a car behind that is ahead in the race and heads for my node or the one before, for
// more steps than I yield after: I leave the line to it.
TEST_F(DriverRulesOnALine, APressedCarGivesWayToACarAheadInTheRace) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& me = AddCar(20, 1);
    CarAI& other = AddCar(10, 1);
    LineNode* mine = me.Node;
    LineNode* before = PrevLaneNode(mine);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, mine);
    struct Case {
        const char* what;
        uint8_t itsPosition;
        LineNode* itsNode;
        uint32_t behindSteps;
        bool keeps;
    } cases[] = {
        {"ahead in the race, pressing long enough", 1, mine, 6, false},
        {"heading for the node before mine", 1, before, 6, false},
        {"for as many steps as I yield after", 1, mine, 5, true},
        {"behind me in the race too", 3, mine, 6, true},
        {"heading for another node", 1, NextNode(mine), 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.Distance = 20000;
        me.StartRun = 0;
        me.Position = 2;
        me.Pressed = 1;
        me.Near = &other;
        me.Node = mine;
        me.PrevNode = before;
        me.BehindSteps = c.behindSteps;
        me.YieldSteps = 5;
        other.Distance = me.Distance - 5000;  // beyond the 1280 behind that count for the target
        other.Position = c.itsPosition;
        other.Node = c.itsNode;
        RunningOrderCount = 2;
        TrackOrder[1] = &me;
        TrackOrder[2] = &other;
        EXPECT_EQ(KeepToLine(1), c.keeps);
    }
}

// Changing into the lane of a candidate node. A car lies in that lane within 384 across of the
// node, or driven faster than 10 towards it (looking ahead also towards the node after it,
// behind towards the node before it). Ahead within 16,640 the first such car closes the lane
// closer than 512, crawling (below a quarter of its node's speed) or, within 3840, when I am not
// at least 10 slower; any crawler farther along the lane closes it too. Following a crawler, a car
// in the lane that does not crawl, or crawls farther off than mine, is passed. Behind within 2560
// the first car in the lane closes it nearer than 1024, not from 1792, and between when it is
// ahead of me in the race; following a crawler, a driven car there, or one 1024 back, does not.
TEST_F(DriverRulesOnALine, ALaneIsClearOfTheCarsAheadAndBehindInIt) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& me = AddCar(20, 1);
    CarAI& f = AddCar(30, 1);  // the first car ahead
    CarAI& g = AddCar(40, 1);  // one farther along, or the crawler I follow
    CarAI& b = AddCar(10, 1);  // one behind
    LineNode* lane = &LineSections[21].Lanes[0];
    LineNode* own[] = {f.Node, g.Node, b.Node};
    const LineNode* next = NextNode(lane);
    const LineNode* before = PrevLaneNode(lane);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(before, nullptr);
    for (LineNode* node : {own[0], own[1], own[2], lane}) node->Speed = 200;  // crawling below 50
    enum Heads : uint8_t { OWN, LANE, NEXT, BEFORE };  // the node a car heads for
    struct Car {
        int32_t gap;     // ahead (f, g) or behind (b); 0: far away
        int32_t across;  // from the lane's node
        int16_t speed;
        Heads heads;
        uint8_t mode;
    };
    constexpr Car AWAY = {0, 5000, 100, OWN, AI_RACING};
    constexpr uint8_t FOLLOWING_F = 2;
    struct Case {
        const char* what;
        Car f, g, b;
        int16_t mySpeed;
        uint8_t following;    // 1 the crawler g, FOLLOWING_F the car f
        uint8_t itsPosition;  // b's, mine being 5
        bool clear;
    };
    const Case cases[] = {
        {"nobody in the lane", {1000, 2000, 100, OWN, AI_RACING}, AWAY, AWAY, 90, false, 9, true},
        {"ahead within 512", {511, 0, 100, OWN, AI_RACING}, AWAY, AWAY, 90, false, 9, false},
        {"ahead at 512", {512, 0, 100, OWN, AI_RACING}, AWAY, AWAY, 90, false, 9, true},
        {"384 across is in the lane",
         {511, -384, 100, OWN, AI_RACING},
         AWAY,
         AWAY,
         90,
         false,
         9,
         false},
        {"385 across is not", {511, 385, 100, OWN, AI_RACING}, AWAY, AWAY, 90, false, 9, true},
        {"heading for the node", {511, 2000, 11, LANE, AI_RACING}, AWAY, AWAY, 0, false, 9, false},
        {"heading for the one after it",
         {511, 2000, 11, NEXT, AI_RACING},
         AWAY,
         AWAY,
         0,
         false,
         9,
         false},
        {"heading for it at 10", {511, 2000, 10, LANE, AI_RACING}, AWAY, AWAY, 0, false, 9, true},
        {"a free car heading for it",
         {511, 2000, 50, LANE, AI_FREE},
         AWAY,
         AWAY,
         0,
         false,
         9,
         true},
        {"a crawler ahead", {5000, 0, 49, OWN, AI_RACING}, AWAY, AWAY, 0, false, 9, false},
        {"a car at a quarter of its node's speed",
         {5000, 0, 50, OWN, AI_RACING},
         AWAY,
         AWAY,
         0,
         false,
         9,
         true},
        {"a crawler at 16,640", {16640, 0, 10, OWN, AI_RACING}, AWAY, AWAY, 0, false, 9, false},
        {"a crawler beyond it", {16641, 0, 10, OWN, AI_RACING}, AWAY, AWAY, 0, false, 9, true},
        {"within 3840, less than 10 slower",
         {3839, 0, 100, OWN, AI_RACING},
         AWAY,
         AWAY,
         91,
         false,
         9,
         false},
        {"at 3840", {3840, 0, 100, OWN, AI_RACING}, AWAY, AWAY, 91, false, 9, true},
        {"a crawler farther along",
         {1000, 0, 100, OWN, AI_RACING},
         {6000, 0, 10, OWN, AI_RACING},
         AWAY,
         90,
         false,
         9,
         false},
        {"a car farther along that does not crawl",
         {1000, 0, 100, OWN, AI_RACING},
         {6000, 0, 100, OWN, AI_RACING},
         AWAY,
         90,
         false,
         9,
         true},
        {"a crawler beyond 16,640",
         {1000, 0, 100, OWN, AI_RACING},
         {16641, 0, 10, OWN, AI_RACING},
         AWAY,
         90,
         false,
         9,
         true},
        {"following a crawler: past a car that does not crawl",
         {3000, 0, 100, OWN, AI_RACING},
         {2000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         true,
         9,
         true},
        {"not following it, I am too fast for that car",
         {3000, 0, 100, OWN, AI_RACING},
         {2000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         false,
         9,
         false},
        {"following a crawler: past a crawler beyond it",
         {3000, 0, 10, OWN, AI_RACING},
         {2000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         true,
         9,
         true},
        {"following a crawler: not past a crawler nearer than mine",
         {3000, 0, 10, OWN, AI_RACING},
         {4000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         true,
         9,
         false},
        {"following a crawler: not past a crawler as far off",
         {3000, 0, 10, OWN, AI_RACING},
         {3000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         true,
         9,
         false},
        {"following the crawler in that lane, farther from mine",
         {3000, 0, 10, OWN, AI_RACING},
         {4000, 2000, 10, OWN, AI_RACING},
         AWAY,
         150,
         FOLLOWING_F,
         9,
         false},
        {"behind within 1024", AWAY, AWAY, {1023, 0, 100, OWN, AI_RACING}, 90, false, 9, false},
        {"behind at 1024, behind me in the race",
         AWAY,
         AWAY,
         {1024, 0, 100, OWN, AI_RACING},
         90,
         false,
         6,
         true},
        {"behind at 1024, level in the race",
         AWAY,
         AWAY,
         {1024, 0, 100, OWN, AI_RACING},
         90,
         false,
         5,
         true},
        {"behind at 1791, ahead of me in the race",
         AWAY,
         AWAY,
         {1791, 0, 100, OWN, AI_RACING},
         90,
         false,
         4,
         false},
        {"behind at 1792, ahead of me in the race",
         AWAY,
         AWAY,
         {1792, 0, 100, OWN, AI_RACING},
         90,
         false,
         4,
         true},
        {"behind, off the lane", AWAY, AWAY, {500, 2000, 100, OWN, AI_RACING}, 90, false, 9, true},
        {"behind, heading for the node",
         AWAY,
         AWAY,
         {500, 2000, 11, LANE, AI_RACING},
         90,
         false,
         9,
         false},
        {"behind, heading for the node before it",
         AWAY,
         AWAY,
         {500, 2000, 11, BEFORE, AI_RACING},
         90,
         false,
         9,
         false},
        {"behind, heading for the one after it",
         AWAY,
         AWAY,
         {500, 2000, 11, NEXT, AI_RACING},
         90,
         false,
         9,
         true},
        {"following a crawler: a driven car close behind",
         AWAY,
         {2000, 2000, 10, OWN, AI_RACING},
         {500, 0, 100, OWN, AI_RACING},
         90,
         true,
         9,
         true},
        {"following a crawler: a free car close behind",
         AWAY,
         {2000, 2000, 10, OWN, AI_RACING},
         {500, 0, 100, OWN, AI_FREE},
         90,
         true,
         9,
         false},
        {"following a crawler: a free car 1024 behind",
         AWAY,
         {2000, 2000, 10, OWN, AI_RACING},
         {1024, 0, 100, OWN, AI_FREE},
         90,
         true,
         4,
         true},
    };
    const int32_t home = me.Distance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarAI* cars[] = {&f, &g, &b};
        const Car* wanted[] = {&c.f, &c.g, &c.b};
        for (int k = 0; k < 3; ++k) {
            CarAI& car = *cars[k];
            const Car& w = *wanted[k];
            const int32_t gap = w.gap == 0 ? LapLength / 2 : k == 2 ? -w.gap : w.gap;
            car.Distance = home + gap;
            car.Lateral = lane->TrackT + w.across;
            car.Speed = w.speed;
            car.Mode = w.mode;
            car.Node = w.heads == LANE     ? lane
                       : w.heads == NEXT   ? const_cast<LineNode*>(next)
                       : w.heads == BEFORE ? const_cast<LineNode*>(before)
                                           : own[k];
        }
        b.Position = c.itsPosition;
        me.Position = 5;
        me.Distance = home;
        me.Speed = c.mySpeed;
        me.StartRun = 0;
        me.Pressed = 0;
        me.Following = c.following ? 1 : 0;
        me.Near = c.following == FOLLOWING_F ? &f : c.following ? &g : nullptr;
        // The track order: the farthest ahead first, me last.
        CarAI* order[] = {&f, &g, &b};
        std::sort(std::begin(order), std::end(order), [&](const CarAI* x, const CarAI* y) {
            return ((x->Distance - home) % LapLength + LapLength) % LapLength >
                   ((y->Distance - home) % LapLength + LapLength) % LapLength;
        });
        RunningOrderCount = 4;
        for (int k = 0; k < 3; ++k) TrackOrder[k + 1] = order[k];
        TrackOrder[4] = &me;
        EXPECT_EQ(IsLaneClear(4, lane), c.clear);
    }
    // Heading for the far lane behind the crawler I follow, which drives in that lane: the
    // crawler lies nearer the lane than the node after mine, and the lane is not clear.
    f.Distance = home + 3000;
    f.Lateral = lane->TrackT;
    f.Speed = 10;
    f.Node = own[0];
    g.Distance = home + LapLength / 2 + 200;
    b.Distance = home - LapLength / 2 + 100;
    g.Lateral = b.Lateral = lane->TrackT + 5000;
    me.Node = &LineSections[21].Lanes[2];
    me.Distance = home;
    me.Speed = 150;
    me.Following = 1;
    me.Near = &f;
    RunningOrderCount = 4;
    TrackOrder[1] = &g;
    TrackOrder[2] = &b;
    TrackOrder[3] = &f;
    TrackOrder[4] = &me;
    EXPECT_FALSE(IsLaneClear(4, lane));
    // Already across in the lane, all the others close behind in the lane I left: I am not in
    // my own way.
    CarAI* behind[] = {&f, &g, &b};
    for (int k = 0; k < 3; ++k) {
        behind[k]->Distance = home - 500 * (k + 1);
        behind[k]->Lateral = lane->TrackT + 2000;
        behind[k]->Speed = 100;
        behind[k]->Node = own[k];
        TrackOrder[k + 1] = behind[k];
    }
    me.Lateral = lane->TrackT;
    me.Following = 0;
    me.Near = nullptr;
    EXPECT_TRUE(IsLaneClear(4, lane));
}

// The line ahead counts as straight when the car heads within 30 of its section's racing-line
// node and, node by node along the line (at most five), no heading changes by more than 70 and
// the line keeps to one side (lane 0 or lane 2, the first it meets) until a segment is longer
// than n x 128. On a ring of 100 sections of about 3140 the line turns 41 a section.
TEST_F(DriverRulesOnALine, TheLineAheadIsStraightWhileItKeepsToOneSide) {
    struct Case {
        const char* what;
        int32_t sections;
        const char* lanes;  // the racing line's lane in sections 10, 11, ... (then as the last)
        int16_t turn;       // the car's heading less the node's
        int32_t n;
        bool straight;
    };
    const Case cases[] = {
        {"in lane 0 all the way", 100, "0", 0, 50, true},
        {"in lane 2 all the way", 100, "2", 0, 50, true},
        {"in lane 1 all the way", 100, "1", 0, 50, true},
        {"from lane 1 into lane 0", 100, "110", 0, 50, true},
        {"from lane 0 across to lane 2", 100, "0002", 0, 50, false},
        {"from lane 1 into lane 2, then lane 0", 100, "1120", 0, 50, false},
        {"across at the fifth step", 100, "000002", 0, 50, false},
        {"across beyond it", 100, "0000002", 0, 50, true},
        {"a segment longer than n x 128 first", 100, "0002", 0, 24, true},
        {"heading 30 off the line", 100, "0", 30, 50, true},
        {"heading 31 off the line", 100, "0", -31, 50, false},
        {"turning 82 a section", 50, "0", 0, 50, false},
    };
    for (const Case& c : cases) {
        tools::LineFileSpec spec = testing_support::RingLines(c.sections, 50000, 300, 200);
        const std::string lanes = c.lanes;
        for (int32_t s = 0; s < c.sections; ++s) {
            const size_t k = s < 10 ? 0 : std::min<size_t>(s - 10, lanes.size() - 1);
            for (int32_t lane = 0; lane < LINE_LANES; ++lane)
                spec.sections[s][lane].Cost = lane == lanes[k] - '0' ? 0 : 1;
        }
        ASSERT_TRUE(LoadLines(tools::BuildLineFile(spec))) << c.what;
        const LineNode& node = LineSections[10].Lanes[lanes[0] - '0'];
        CarAI car{};
        car.Section = 10;
        car.X = node.X;
        car.Z = node.Z;
        car.Heading = static_cast<int16_t>((node.Heading + c.turn) & 0xFFF);
        EXPECT_EQ(StraightAhead(car, c.n), c.straight) << c.what;
    }
}

// The distance along the lap is measured from the node before the car's node, along its
// direction; across it the lateral offset grows to the line's right, (DirZ, -DirX). A fall of
// more than half a lap counts a lap, a rise of more than half a lap takes one back.
TEST_F(DriverRulesOnALine, TheDistanceAlongTheLapAndTheLapCount) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    const LineNode& p = *PrevNode(car.Node);
    const int32_t half = LapLength / 2;
    const struct {
        int32_t along, across;
        int32_t before;  // the distance before the step, relative to the new one
        int32_t lapsAfter;
    } cases[] = {
        {0, 0, half + 1, 6}, {0, 0, half, 5}, {300, 0, -half - 1, 4},
        {0, 500, -half, 5},  {0, -500, 0, 5},
    };
    for (const auto& c : cases) {
        car.X = p.X + ((p.DirX * c.along + p.DirZ * c.across) >> 12);
        car.Z = p.Z + ((p.DirZ * c.along - p.DirX * c.across) >> 12);
        const int32_t expected = p.LapDistance + c.along;
        car.Distance = expected + c.before;
        car.Laps = 5;
        UpdateDistanceAndLaps();
        EXPECT_NEAR(car.Distance, expected, 3) << c.along << " " << c.across;
        EXPECT_NEAR(car.Lateral, c.across, 3) << c.along << " " << c.across;
        EXPECT_EQ(car.Laps, static_cast<uint32_t>(c.lapsAfter)) << c.before;
    }
}

// A driven car's speed takes its acceleration (never below 0) and its position moves by the
// speed along (sin h, -cos h), each term shifted down by 12 with the shift of a negative value
// rounding down.
TEST_F(DriverRulesOnALine, SpeedAndPositionIntegrate) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    struct Case {
        uint16_t speedFine;
        int32_t accel;
        int16_t heading;
        int16_t speed;
        int8_t pedal;
        int32_t dx, dz;
    };
    const Case cases[] = {
        {640, 0, 0, 10, 0, 0, -10},      {640, 64, 1024, 11, 1, 11, 0},
        {6400, 0, 512, 100, 0, 70, -71}, {6400, 0, 2560, 100, 0, -71, 70},
        {640, -700, 0, 0, -1, 0, 0},     {6400, -6400, 2048, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        car.Mode = AI_RACING;
        car.PitState = PIT_NONE;
        car.TurnRate = 0;
        car.SpeedFine = c.speedFine;
        car.Accel = c.accel;
        car.Heading = c.heading;
        car.HeadingFine = static_cast<uint32_t>(c.heading) << 6;
        const int32_t x = car.X, z = car.Z;
        IntegrateComputerCars();
        EXPECT_EQ(car.Speed, c.speed) << c.heading << " " << c.accel;
        EXPECT_EQ(car.SpeedFine, static_cast<uint16_t>(c.speed << 6)) << c.accel;
        EXPECT_EQ(car.Pedal, c.pedal) << c.accel;
        EXPECT_EQ(car.Accel, 0);
        EXPECT_EQ(car.Heading, c.heading);
        EXPECT_EQ(car.X - x, c.dx) << c.heading;
        EXPECT_EQ(car.Z - z, c.dz) << c.heading;
    }
}

// The turn towards a node: the mean of the heading errors to the node itself and to the node's
// own heading, each x 640 / the distance, all rounded towards zero.
TEST_F(DriverRulesOnALine, TheTurnRateAimsAtTheNodeAndItsHeading) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    LineNode* node = car.Node;
    const struct {
        int32_t back, side;  // where the car stands, from the node, in the node's frame
        int16_t turn;        // the car's heading less the node's
    } cases[] = {{2000, 0, 0}, {2000, 0, 100}, {2000, 0, -100}, {1000, 300, 0}, {1000, -300, 50}};
    for (const auto& c : cases) {
        car.X = node->X - ((node->DirX * c.back - node->DirZ * c.side) >> 12);
        car.Z = node->Z - ((node->DirZ * c.back + node->DirX * c.side) >> 12);
        car.Heading = static_cast<int16_t>((node->Heading + c.turn) & 0xFFF);
        car.LaneChange = 0;
        AimAtNode(car);
        const auto wrap = [](int32_t d) { return ((d + 2048) % 4096 + 4096) % 4096 - 2048; };
        const int32_t d1 = wrap(node->Heading - car.Heading);
        const int32_t d2 = wrap(car.HeadingToNode - car.Heading);
        EXPECT_EQ(car.TurnRate, (d2 * 640 / car.ToNodeDist + d1 * 640 / car.ToNodeDist) / 2)
            << c.back << " " << c.side << " " << c.turn;
        EXPECT_NEAR(car.ToNodeDist, c.back + c.side * c.side / (2 * c.back), 3);
        if (c.side == 0) {
            EXPECT_NEAR(car.TurnRate, -c.turn * 640 / c.back, 1) << "turn back";
        }
        if (c.turn == 0 && c.side != 0) {
            EXPECT_EQ(car.TurnRate > 0, c.side > 0) << c.side;
        }
        EXPECT_EQ(node->Occupied, 1);
    }
}

// A lane change turns at most 1024 a step either way, whatever the limit of the lane; a node
// straight on along the line is not held. Here the car stands 640 straight behind its node, so
// the turn is the heading error itself.
TEST_F(DriverRulesOnALine, ALaneChangeTurnsAtMost1024EitherWay) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    LineNode* node = &LineSections[0].Lanes[1];  // at (50000, 0), heading along +z
    ASSERT_EQ(node->X, 50000);
    ASSERT_EQ(node->Z, 0);
    ASSERT_EQ(node->Heading, 2048);
    struct Case {
        int16_t turn;  // the car's heading less the node's
        bool laneChange;
        int16_t rate;
    };
    const Case cases[] = {{-1025, true, 1024}, {-1024, true, 1024},  {1025, true, -1024},
                          {1023, true, -1023}, {-1025, false, 1025}, {1025, false, -1025}};
    for (const Case& c : cases) {
        CarAI car{};
        car.Mode = AI_RACING;
        car.Section = 0;
        car.Node = node;
        car.PrevNode = c.laneChange ? nullptr : PrevLaneNode(node);
        car.X = 50000;
        car.Z = -640;
        car.Heading = static_cast<int16_t>(2048 + c.turn);
        AimAtNode(car);
        ASSERT_EQ(car.ToNodeDist, 640);
        EXPECT_EQ(car.TurnRate, c.rate) << c.turn << (c.laneChange ? " changing lanes" : "");
    }
}

// A car following a slower car pulls out past it only where the line is straight ahead: its own
// section's line node more than 50 x 128 away counts as straight at once. On a ring of 50
// sections each node turns the line by 82, more than a straight allows, so a node nearer than
// that is not straight. The car drives on the line along section 20's heading towards its node,
// 500 behind the slower car in its lane: the racing line (lane 1) or the lane inside it (lane 2).
TEST_F(DriverRulesOnALine, AFollowingCarPullsOutWhereItsNodeLiesBeyond50x128) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(50, 51362, 600, 200))));
    CarAI& me = AddCar(19, 1);
    CarAI& other = AddCar(20, 1);
    const LineNode* line = &LineSections[20].Lanes[1];
    struct Case {
        int32_t lane;
        int32_t away;  // from section 20's line node, along its heading
        int32_t pullOutLane;  // of section 21, -1 to stay behind
    };
    const Case cases[] = {{1, 6460, 2}, {1, 6390, -1}, {2, 6460, 1}, {2, 6390, -1}};
    for (const Case& c : cases) {
        LineNode* node = &LineSections[20].Lanes[c.lane];
        me.Node = node;
        me.PrevNode = &LineSections[19].Lanes[c.lane];
        me.Section = 20;
        me.Heading = line->Heading;
        me.X = line->X - (FixedSin(line->Heading) * c.away >> 12);
        me.Z = line->Z + (FixedCos(line->Heading) * c.away >> 12);
        const double away = std::hypot(line->X - me.X, line->Z - me.Z);
        ASSERT_EQ(away > 6401 && away < 6528, c.pullOutLane >= 0) << away;
        me.Mode = other.Mode = AI_RACING;
        me.LaneChange = me.StartRun = other.StartRun = 0;
        me.Speed = 100;
        me.Accel = 0;
        me.Lateral = other.Lateral = node->TrackT;
        me.Distance = 10000;
        other.Distance = 10500;
        other.Speed = 90;
        other.Node = &LineSections[21].Lanes[c.lane];
        me.Following = 1;
        me.Near = &other;
        me.Pressed = other.Following = other.Pressed = 0;
        TrackOrder[1] = &other;
        TrackOrder[2] = &me;
        DecideComputerCars();
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " " << c.away << " away");
        EXPECT_EQ(me.Node, c.pullOutLane >= 0 ? &LineSections[21].Lanes[c.pullOutLane] : node);
        EXPECT_EQ(me.LaneChange, c.pullOutLane >= 0 ? 1 : 0);
        EXPECT_EQ(me.Accel, c.pullOutLane >= 0 ? 0 : -AiAccel);
    }
}

// A car may move to a node in an outer lane (or from one) only while the node does not lie
// beyond that lane's edge, the line from the lane's node A of the section before the car's to
// its node B of the car's section: beyond lane 2's edge where (node - A) x (B - A) is positive,
// beyond lane 0's where it is negative. On the ring, which runs anticlockwise, that is outwards
// of lane 2's edge and inwards of lane 0's; the candidates lie 1000 inwards or outwards of the
// lane's node of the next section, from a car on the racing line or in that lane.
TEST_F(DriverRulesOnALine, AnOuterLanesNodeBeyondItsEdgeIsNotClear) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    struct Case {
        int32_t myLane, lane;
        int32_t outwards;  // of the candidate from the lane's node of section 21, radially
        bool clear;
    };
    const Case cases[] = {
        {1, 2, 1000, false},  {1, 2, -1000, true}, {2, 2, 1000, false}, {2, 2, -1000, true},
        {1, 0, -1000, false}, {1, 0, 1000, true},  {0, 0, -1000, false}, {0, 0, 1000, true},
        {1, 1, -1000, true},  {1, 1, 1000, true},  // the middle lanes have no edge
    };
    for (const Case& c : cases) {
        CarAI car{};
        car.Mode = AI_RACING;
        car.Section = 20;
        car.Node = &LineSections[20].Lanes[c.myLane];
        LineNode candidate = LineSections[21].Lanes[c.lane];
        const double r = std::hypot(candidate.X, candidate.Z);
        candidate.X += static_cast<int32_t>(std::lround(candidate.X * c.outwards / r));
        candidate.Z += static_cast<int32_t>(std::lround(candidate.Z * c.outwards / r));
        EXPECT_EQ(EdgeClear(car, &candidate), c.clear)
            << "from lane " << c.myLane << " to lane " << c.lane << " moved " << c.outwards;
    }
}

// A lane change towards a node straight ahead of the car (no bearing error) has no limit from the
// lane's heading: the turn towards the node's own heading is kept, even where the lane's heading
// and 64 would hold it.
TEST_F(DriverRulesOnALine, ALaneChangeStraightAtItsNodeKeepsItsTurn) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    LineNode* node = &LineSections[0].Lanes[1];  // at (50000, 0), heading along +z
    ASSERT_EQ(node->Heading, 2048);
    for (int32_t error : {150, 300}) {
        CarAI car{};
        car.Mode = AI_RACING;
        car.Section = 0;
        car.Node = node;
        car.LaneChange = 1;
        // 640 from the node, facing it, turned `error` past the node's heading.
        car.X = 50000 - (FixedSin(2048 + error) * 640 >> 12);
        car.Z = FixedCos(2048 + error) * 640 >> 12;
        car.Heading = 2048;
        AimAtNode(car);
        car.Heading = car.HeadingToNode;
        AimAtNode(car);
        ASSERT_EQ(car.HeadingToNode, car.Heading);
        const int32_t d1 = 2048 - car.Heading;
        ASSERT_LT(d1, -100);
        EXPECT_EQ(car.TurnRate, d1 * 640 / car.ToNodeDist / 2) << error;
    }
}

// Not following anyone, a car on the racing line pressed by a faster driven car on it makes room
// (leaves the line for the lane beside it) when the car behind is ahead in the race or when its
// own skill is below 3000; not on the start run, not while either changes lanes, and not when the
// line ahead of the car behind is straight (it can pass without help).
TEST_F(DriverRulesOnALine, APressedCarMakesRoomForAFasterCarAheadInTheRace) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 600, 200))));
    CarAI& me = AddCar(20, 1);
    CarAI& other = AddCar(19, 1, 4096, 2048);
    // Both on the racing line (the middle lane) of the sections they drive in.
    LineNode* line = &LineSections[SectionOf(me.Node)].Lanes[1];
    LineNode* itsLine = &LineSections[SectionOf(other.Node)].Lanes[1];
    const int16_t section = me.Section;
    struct Case {
        const char* what;
        uint8_t itsPosition;
        int16_t mySkill, itsSpeed;
        uint8_t itsMode, startRun, myLaneChange, itsLaneChange;
        int16_t itsTurn;  // its heading less its line's
        bool makesRoom;
    };
    const Case cases[] = {
        {"ahead in the race", 1, 4096, 120, AI_RACING, 0, 0, 0, 100, true},
        {"behind in the race", 3, 4096, 120, AI_RACING, 0, 0, 0, 100, false},
        {"behind, my skill below 3000", 3, 2999, 120, AI_RACING, 0, 0, 0, 100, true},
        {"behind, my skill at 3000", 3, 3000, 120, AI_RACING, 0, 0, 0, 100, false},
        {"no faster than me", 1, 4096, 100, AI_RACING, 0, 0, 0, 100, false},
        {"a free car", 1, 4096, 120, AI_FREE, 0, 0, 0, 100, false},
        {"on the start run", 1, 4096, 120, AI_RACING, 1, 0, 0, 100, false},
        {"while I change lanes", 1, 4096, 120, AI_RACING, 0, 1, 0, 100, false},
        {"while it changes lanes", 1, 4096, 120, AI_RACING, 0, 0, 1, 100, false},
        {"its line ahead straight", 1, 4096, 120, AI_RACING, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CarAI* car : {&me, &other}) {
            car->Following = car->Pressed = 0;
            car->Near = nullptr;
            car->StartRun = c.startRun;
        }
        me.Node = line;
        other.Node = itsLine;
        me.Section = section;
        me.LaneChange = c.myLaneChange;
        me.Speed = 100;
        me.Skill = c.mySkill;
        me.Position = 2;
        me.Pressed = 1;
        me.Near = &other;
        other.Mode = c.itsMode;
        other.Speed = c.itsSpeed;
        other.Position = c.itsPosition;
        other.LaneChange = c.itsLaneChange;
        other.Heading = static_cast<int16_t>(
            (LineSections[other.Section].Lanes[1].Heading + c.itsTurn) & 0xFFF);
        DecideComputerCars();
        EXPECT_EQ(me.Node != line, c.makesRoom);
        if (c.makesRoom) {
            EXPECT_EQ(SectionOf(me.Node), SectionOf(line) + 1);
            EXPECT_NE(me.Node->Lane, 1);
            EXPECT_EQ(me.LaneChange, 1);
        }
    }
}

// Changing lanes, the turn is held to the lane's own heading (from its node in the car's section
// to the next section's) + 64 on the node's side: on a ring of 100 sections, turning 41 a
// section, a lane runs about 20 on from its node's heading. A pit-lane node's lane is the pit
// lane: its own heading + 64. Without the lane change the turn is not held.
TEST_F(DriverRulesOnALine, ALaneChangeTurnsNoFurtherThanTheLanesHeadingAnd64) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    struct Case {
        const char* what;
        bool pit;
        int32_t side;
        uint8_t laneChange;
        int32_t limit;  // x 640 / the distance, in 1/2 units; 0 for no limit
    };
    const Case cases[] = {
        {"lane 0, to the right", false, 500, 1, 2 * (64 + 20) + 1},
        {"lane 0, to the left", false, -500, 1, 2 * (20 - 64) + 1},
        {"the pit lane, to the right", true, 500, 1, 2 * 64},
        {"the pit lane, to the left", true, -500, 1, -2 * 64},
        {"not changing lanes", true, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineNode* node = c.pit ? &PitLaneNodes[2] : &LineSections[50].Lanes[0];
        CarAI car{};
        car.Mode = c.pit ? AI_PIT_LANE : AI_RACING;
        car.PitState = c.pit ? PIT_LANE_IN : PIT_NONE;
        car.Section = static_cast<int16_t>(c.pit ? 97 : 50);  // the pit node lies by section 97
        car.Node = node;
        car.LaneChange = c.laneChange;
        car.X = node->X - ((node->DirX * 1000 - node->DirZ * c.side) >> 12);
        car.Z = node->Z - ((node->DirZ * 1000 + node->DirX * c.side) >> 12);
        car.Heading = node->Heading;
        AimAtNode(car);
        ASSERT_GT(car.ToNodeDist, 1000);
        // Unheld, half of the bearing of the node (about 300) x 640 / the distance: about 86.
        if (c.limit == 0) {
            EXPECT_NEAR(car.TurnRate, 86, 3);
        } else {
            EXPECT_NEAR(car.TurnRate, c.limit * 640 / 2 / car.ToNodeDist, 1);
        }
    }
}

// A rejoining car takes the section whose middle node lies nearest it, or the next one when it
// has passed that node; a node less than 512 ahead along the lap is too close to turn for, and
// the car looks to the section after it. On a ring of 100 sections of about 3142, the car stands
// on the middle lane short of section 31's node.
TEST_F(DriverRulesOnALine, ARejoiningCarLooksPastANodeLessThan512Ahead) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    const LineNode& node = LineSections[31].Lanes[1];
    struct Case {
        int32_t fraction;  // of the way from section 30's node, 4096 at section 31's
        int32_t ahead;     // the node's TrackS less the car's distance
        int32_t section;
    };
    const Case cases[] = {{3500, 511, 32}, {3500, 512, 31}, {3500, 0, 32},
                          {3500, -1, 32},  {3500, 600, 31}, {4196, -77, 32}};
    for (const Case& c : cases) {
        CarAI car{};
        testing_support::RingPoint(100, 50000, 300, 1, 30, c.fraction, car.X, car.Z);
        car.Mode = AI_REJOIN;
        car.Section = 29;
        car.Heading = node.Heading;
        car.Distance = node.TrackS - c.ahead;
        SteerComputerCar(car);
        EXPECT_EQ(car.Section, c.section) << c.fraction << " " << c.ahead;
        EXPECT_EQ(SectionOf(car.Node), c.section) << c.fraction << " " << c.ahead;
    }
}

// The rejoin's search skips a section whose middle node lies in the car's own cell (a squared
// distance of 0 on coordinates divided by 128): one cell away it is the nearest. The car stands
// 2000 outside the ring, 150 short of section 31; section 45's middle node is moved beside it.
TEST_F(DriverRulesOnALine, ARejoiningCarSkipsANodeAtNoDistanceFromIt) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    struct Case {
        int32_t dx;  // of section 45's middle node from the car
        int32_t section;
    };
    const Case cases[] = {{0, 31}, {128, 46}};  // 46: section 45's node lies behind the car
    for (const Case& c : cases) {
        CarAI car{};
        testing_support::RingPoint(100, 50000, 2000, 0, 30, 3900, car.X, car.Z);
        LineNode& moved = LineSections[45].Lanes[1];
        moved.X = car.X + c.dx;
        moved.Z = car.Z;
        car.Mode = AI_REJOIN;
        car.Section = 29;
        car.Heading = LineSections[31].Lanes[1].Heading;
        car.Distance = LineSections[31].Lanes[1].TrackS - 1000;
        SteerComputerCar(car);
        EXPECT_EQ(car.Section, c.section) << c.dx;
        EXPECT_EQ(SectionOf(car.Node), c.section) << c.dx;
    }
}

// Of sections whose middle nodes lie equally near a rejoining car, the search keeps the car's own
// section, or else the first it meets; another section takes the car only when strictly nearer.
// The car stands on the middle lane short of section 31's node, which lies 1000 ahead along the
// lap; section 45's middle node is put on top of section 31's (just as near) or one cell (128)
// nearer the car.
TEST_F(DriverRulesOnALine, ARejoiningCarKeepsTheFirstOfEquallyNearSections) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    const LineNode& node = LineSections[31].Lanes[1];
    struct Case {
        const char* what;
        int16_t section;  // the car's own before the rejoin
        int32_t dx;       // of section 45's middle node from section 31's
        int32_t taken;
    };
    const Case cases[] = {
        {"as near as the car's own section", 31, 0, 31},
        {"as near as a section met first", 29, 0, 31},
        {"nearer than the car's own section", 31, 128, 45},
        {"nearer than a section met first", 29, 128, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarAI car{};
        testing_support::RingPoint(100, 50000, 300, 1, 30, 3500, car.X, car.Z);
        ASSERT_GT(car.X, node.X + 128);  // one cell nearer along x is nearer the car
        LineNode& moved = LineSections[45].Lanes[1];
        moved.X = node.X + c.dx;
        moved.Z = node.Z;
        car.Mode = AI_REJOIN;
        car.Section = c.section;
        car.Heading = node.Heading;
        car.Distance = node.TrackS - 1000;
        SteerComputerCar(car);
        EXPECT_EQ(car.Section, c.taken);
        EXPECT_EQ(SectionOf(car.Node), c.taken);
    }
}

// Before taking a lane, a car walks that lane and its own forward in step and keeps out of it
// where the two meet within a range: the gap to a crawler it follows; that gap + 3840 when it
// follows a car that does not crawl and the lane is off the racing line; 6400 + its lead on the
// car pressing it, when pressed towards a lane of higher cost. Here the racing line moves to
// lane 0 at section 40, so lane 0 and the middle lane meet there; the walk reaches the meeting
// when section 39's node lies within the range. A car drives 1000 ahead in lane 0.
TEST_F(DriverRulesOnALine, TheLanesWalkLooksForTheirMeetingWithinItsRange) {
    tools::LineFileSpec spec = testing_support::RingLines(100, 50000, 600, 200);
    spec.sections[40][0].Cost = 0;
    spec.sections[40][1].Cost = 1;
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(spec)));
    LineNode* meeting = &LineSections[40].Lanes[0];
    ASSERT_EQ(NextNode(&LineSections[39].Lanes[0]), meeting);
    ASSERT_EQ(NextNode(&LineSections[39].Lanes[1]), meeting);
    const int32_t last = LineSections[39].Lanes[0].LapDistance;  // the walk's last node before it
    CarAI& me = AddCar(20, 1);
    CarAI& f = AddCar(22, 0);
    CarAI& near = AddCar(30, 1);    // ahead in my lane
    CarAI& behind = AddCar(10, 1);  // behind in my lane
    enum Walk : uint8_t { CRAWLER, FOLLOWING, PRESSED };
    struct Case {
        const char* what;
        Walk walk;
        int32_t gap;    // of the car I follow ahead, or of the one pressing me behind
        int32_t ahead;  // of section 39's node
        bool clear;
    };
    const Case cases[] = {
        {"following a crawler, at its gap", CRAWLER, 5000, 5000, false},
        {"following a crawler, beyond its gap", CRAWLER, 5000, 5001, true},
        {"following, at its gap + 3840", FOLLOWING, 3000, 6840, false},
        {"following, beyond its gap + 3840", FOLLOWING, 3000, 6841, true},
        {"pressed, at 6400 + my lead", PRESSED, 1000, 7400, false},
        {"pressed, beyond 6400 + my lead", PRESSED, 1000, 7401, true},
        {"pressed by a car nearer, beyond", PRESSED, 500, 6901, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.Distance = last - c.ahead;
        // My node is the first of the middle lane ahead of me; the lane I look at starts in the
        // section after it.
        int32_t s = 0;
        while (LineSections[s].Lanes[1].LapDistance <= me.Distance) ++s;
        me.Node = &LineSections[s].Lanes[1];
        LineNode* candidate = &LineSections[s + 1].Lanes[0];
        me.Lateral = 0;
        me.Speed = 100;
        me.StartRun = 0;
        me.Following = c.walk != PRESSED ? 1 : 0;
        me.Pressed = c.walk == PRESSED ? 1 : 0;
        me.Near = c.walk == PRESSED ? &behind : &near;
        f.Distance = me.Distance + 1000;
        f.Lateral = candidate->TrackT;
        f.Speed = 100;
        f.Node = &LineSections[s + 2].Lanes[0];
        near.Distance = me.Distance + (c.walk == PRESSED ? 4000 : c.gap);
        near.Lateral = 0;
        near.Speed = c.walk == CRAWLER ? 10 : 100;
        near.Node = &LineSections[s + 3].Lanes[1];
        behind.Distance = me.Distance - (c.walk == PRESSED ? c.gap : 1500);
        behind.Lateral = 0;
        behind.Speed = 100;
        behind.Node = me.Node;
        RunningOrderCount = 4;
        TrackOrder[1] = &near;
        TrackOrder[2] = &f;
        TrackOrder[3] = &me;
        TrackOrder[4] = &behind;
        EXPECT_EQ(IsLaneClear(3, candidate), c.clear);
    }
}

// A pressed car walks the lane it would take and its own forward in step, within 6400 plus its
// lead on the car pressing it, and gives the lane up where the two meet. On a lap shorter than
// that the whole lap lies within it: the walk goes once round, the lanes never meet, and the
// lane is clear. Five sections of 1200 around, the lanes 600 apart, the presser 2000 behind.
TEST_F(DriverRulesOnALine, APressedCarsWalkOfTheLanesGoesOnceRoundAShortLap) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(5, 1200, 600, 200))));
    ASSERT_EQ(SectionCount, 5);
    ASSERT_LT(LapLength, 6400 + 2000);
    CarAI& me = AddCar(0, 1);
    CarAI& f = AddCar(2, 0);       // in the lane ahead
    CarAI& presser = AddCar(4, 1);  // behind me in my lane
    LineNode* candidate = &LineSections[2].Lanes[0];
    me.Node = &LineSections[1].Lanes[1];  // on the racing line
    ASSERT_EQ(NextNode(me.Node), &LineSections[2].Lanes[1]);
    ASSERT_GT(candidate->Cost, me.Node->Cost);
    me.Distance = 1000;
    me.Lateral = 0;
    me.Speed = 100;
    me.StartRun = 0;
    me.Following = 0;
    me.Pressed = 1;
    me.Near = &presser;
    f.Distance = 2000;
    f.Lateral = candidate->TrackT;
    f.Speed = 100;
    f.StartRun = presser.StartRun = 0;
    presser.Distance = LapLength - 1000;
    presser.Lateral = 0;
    presser.Speed = 100;
    RunningOrderCount = 3;
    TrackOrder[1] = &f;
    TrackOrder[2] = &me;
    TrackOrder[3] = &presser;
    EXPECT_TRUE(IsLaneClear(2, candidate));
}

// A car rejoining inside the pit lane moves along the pit lane past every node it has passed,
// one more when that node lies less than 512 ahead along the track, and turns on the spot
// towards it. The car stands a tenth of the way from pit-lane node 5 to node 6, its node 3.
TEST_F(DriverRulesOnALine, ARejoiningCarInThePitLaneTakesTheFirstNodeAheadOfIt) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    const LineNode& n5 = PitLaneNodes[5];
    const LineNode& n6 = PitLaneNodes[6];
    struct Case {
        int32_t ahead;  // of node 6, along the track
        int32_t node;
    };
    const Case cases[] = {{600, 6}, {512, 6}, {511, 7}};
    for (const Case& c : cases) {
        CarAI car{};
        car.X = n5.X + (n6.X - n5.X) / 10;
        car.Z = n5.Z + (n6.Z - n5.Z) / 10;
        car.Heading = n5.Heading;
        car.Mode = AI_REJOIN;
        car.PitState = PIT_LANE_IN;
        car.PitBox = 12;  // its box still ahead
        car.Node = &PitLaneNodes[3];
        car.Distance = n6.TrackS - c.ahead;
        car.Accel = 5;
        SteerComputerCar(car);
        EXPECT_EQ(car.Node, &PitLaneNodes[c.node]) << c.ahead;
        EXPECT_EQ(car.PrevNode, &PitLaneNodes[c.node - 1]) << c.ahead;
        EXPECT_EQ(car.Mode, AI_TURNING) << c.ahead;
        EXPECT_EQ(car.OnLine, 0) << c.ahead;
        EXPECT_EQ(car.Accel, 0) << c.ahead;
        EXPECT_EQ(car.PitState, PIT_LANE_IN) << c.ahead;
    }
}

// Off the racing line, a car with nobody about goes back towards the line by its first
// alternative only when that node's cost is lower than its own node's. Here the racing line is
// lane 0 all round; a car in lane 2 has lane 1 as its first alternative, of cost 1, and lane 2
// costs 1 (the same: it stays) or 2 (higher: it moves over).
TEST_F(DriverRulesOnALine, BackToTheLineOnlyIntoALaneOfLowerCost) {
    for (uint8_t cost : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(+cost);
        tools::LineFileSpec spec = testing_support::RingLines(100, 50000, 600, 200);
        for (auto& section : spec.sections) {
            section[0].Cost = 0;
            section[1].Cost = 1;
            section[2].Cost = cost;
        }
        ASSERT_TRUE(LoadLines(tools::BuildLineFile(spec)));
        CarAI& car = AddCar(20, 2);
        ASSERT_EQ(car.Node->Lane, 2);
        const LineNode* alt1 = Alt1Node(car.Node);
        ASSERT_NE(alt1, nullptr);
        ASSERT_EQ(alt1->Lane, 1);
        car.StartRun = 0;
        car.LaneChange = 0;
        car.Heading = car.Node->Heading;
        DecideComputerCars();
        EXPECT_EQ(car.Node == alt1, cost == 2);
    }
}

// A car rejoining inside the pit lane well past its box (box 2, beside pit-lane node 3, with the
// car between nodes 5 and 6) is out of the box's reach: it goes on as a car past its box.
TEST_F(DriverRulesOnALine, ARejoiningCarWellPastItsBoxIsPastIt) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    const LineNode& n5 = PitLaneNodes[5];
    const LineNode& n6 = PitLaneNodes[6];
    ASSERT_EQ(Alt1Node(&PitBoxes[2]), &PitLaneNodes[3]);
    CarAI car{};
    car.X = n5.X + (n6.X - n5.X) / 10;
    car.Z = n5.Z + (n6.Z - n5.Z) / 10;
    car.Heading = n5.Heading;
    car.Mode = AI_REJOIN;
    car.PitState = PIT_LANE_IN;
    car.PitBox = 2;
    car.Node = &PitLaneNodes[3];
    car.Distance = n6.TrackS - 600;
    SteerComputerCar(car);
    EXPECT_EQ(car.PitState, PIT_LANE_OUT);
    EXPECT_EQ(car.Node, &PitLaneNodes[6]);
}

// A car rejoining inside the pit lane walks along it at most to its last node: from the first of
// the 16 nodes that is 15 moves, however far past the last one the car stands. The one more move
// for a node less than 512 ahead along the track still follows, onto the pit exit. The car's box
// (box 0, beside pit-lane node 1) lies behind it.
TEST_F(DriverRulesOnALine, ARejoiningCarInThePitLaneWalksNoFurtherThanItsLastNode) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 50000, 300, 200))));
    ASSERT_EQ(PitNodeCount, 16);
    const LineNode* before = &PitLaneNodes[14];
    const LineNode* last = &PitLaneNodes[15];
    ASSERT_EQ(NextNode(last), PitExitNode);
    struct Case {
        const char* what;
        const LineNode* from;  // the car stands `tenths` of the way from here
        const LineNode* to;    // to here
        int32_t tenths;
        int32_t ahead;  // of the last node, along the track
        const LineNode* node;
        const LineNode* prev;
    };
    const Case cases[] = {
        {"short of the last node", before, last, 1, 600, last, before},
        {"past the last node", last, PitExitNode, 5, 600, last, before},
        {"at the pit exit", last, PitExitNode, 10, 512, last, before},
        {"past the last node, it less than 512 ahead", last, PitExitNode, 5, 511, PitExitNode,
         last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarAI car{};
        car.X = c.from->X + (c.to->X - c.from->X) * c.tenths / 10;
        car.Z = c.from->Z + (c.to->Z - c.from->Z) * c.tenths / 10;
        car.Heading = last->Heading;
        car.Mode = AI_REJOIN;
        car.PitState = PIT_LANE_IN;
        car.PitBox = 0;
        car.Node = &PitLaneNodes[0];
        car.Distance = last->TrackS - c.ahead;
        SteerComputerCar(car);
        EXPECT_EQ(car.Node, c.node);
        EXPECT_EQ(car.PrevNode, c.prev);
        EXPECT_EQ(car.PitState, PIT_LANE_OUT);
    }
}

// A car put on the track takes the outer lane nearer it: lane 2 only when its node is strictly
// nearer than lane 0's, so a car exactly between the two takes lane 0. The ring's section 0 lies
// on the x axis with its lanes 512 apart, all on whole cells of 128.
TEST_F(DriverRulesOnALine, ACarPutBetweenTheOuterLanesTakesLane0) {
    ASSERT_TRUE(LoadLines(tools::BuildLineFile(testing_support::RingLines(100, 51200, 512, 200))));
    ASSERT_EQ(LineSections[0].Lanes[0].X, 51712);
    ASSERT_EQ(LineSections[0].Lanes[2].X, 50688);
    struct Case {
        int32_t x;
        int32_t lane;
    };
    const Case cases[] = {{51200, 0}, {51072, 2}, {51328, 0}};
    for (const Case& c : cases) {
        CarAI car{};
        PlaceCarOnTrack(car, c.x, 0, LineSections[0].Lanes[1].Heading);
        EXPECT_EQ(car.Node, &LineSections[1].Lanes[c.lane]) << c.x;
        EXPECT_EQ(car.Section, 1) << c.x;
    }
}

// The target speed is skill x the node's speed on the racing line (or on the start run), 95 %
// of it off the line or while changing lanes, and the node's own speed in the pit lane. A driven
// car that no routine has given an acceleration brakes above it, takes the curve below the
// node's speed (110 % of it close behind a car it follows) and holds its speed otherwise.
TEST_F(DriverRulesOnALine, TheTargetSpeedDecidesTheAcceleration) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    CarAI& ahead = CarAIs[10];
    LineNode* node = car.Node;
    const int32_t brake = -AiAccel, hard = -AiBrake;
    const int32_t curve = 29;  // the default curve at 100: 48 + 21 x 100 / 178 = 59, at skill 1/2
    struct Case {
        const char* what;
        uint8_t cost, laneChange, startRun, pit, mode;
        int16_t speed;
        int32_t gapAhead;  // of the car followed, 0 for none
        int32_t accelBefore;
        int32_t accel;
    };
    const Case cases[] = {
        {"on the line, above skill x speed", 0, 0, 0, 0, AI_RACING, 101, 0, 0, brake},
        {"on the line, at it", 0, 0, 0, 0, AI_RACING, 100, 0, 0, curve},
        {"off the line, above 95 %", 1, 0, 0, 0, AI_RACING, 96, 0, 0, brake},
        {"off the line, at 95 %", 1, 0, 0, 0, AI_RACING, 95, 0, 0, curve},
        {"changing lanes on the line", 0, 1, 0, 0, AI_RACING, 96, 0, 0, brake},
        {"the start run off the line", 1, 0, 1, 0, AI_RACING, 100, 0, 0, curve},
        {"the pit lane: the node's own speed", 0, 0, 0, 2, AI_PIT_LANE, 150, 0, 0, 32},
        {"the pit lane, above it", 0, 0, 0, 2, AI_PIT_LANE, 201, 0, 0, brake},
        {"following within 1536", 0, 0, 0, 0, AI_RACING, 100, 1535, 0, curve * 110 / 100},
        {"following at 1536", 0, 0, 0, 0, AI_RACING, 100, 1536, 0, curve},
        {"following on the start run", 0, 0, 1, 0, AI_RACING, 100, 1000, 0, curve},
        {"an acceleration already decided", 0, 0, 0, 0, AI_RACING, 101, 0, 5, 5},
        {"a free car", 0, 0, 0, 0, AI_FREE, 101, 0, 0, 0},
        {"standing in the box", 0, 0, 0, 4, AI_PIT_LANE, 101, 0, 0, 0},
        {"turning on the spot, rolling", 0, 0, 0, 0, AI_TURNING, 5, 0, 0, hard},
        {"turning on the spot, standing", 0, 0, 0, 0, AI_TURNING, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->Speed = 200;
        node->Cost = c.cost;
        car.Skill = 2048;
        car.LaneChange = c.laneChange;
        car.StartRun = c.startRun;
        car.PitState = c.pit;
        car.Mode = c.mode;
        car.Speed = c.speed;
        car.Accel = c.accelBefore;
        car.Following = c.gapAhead != 0;
        car.Near = c.gapAhead != 0 ? &ahead : nullptr;
        ahead.Distance = car.Distance + c.gapAhead;
        UpdateTargetSpeeds();
        EXPECT_EQ(car.Accel, c.accel);
    }
}

}  // namespace
