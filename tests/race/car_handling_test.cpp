// The handling block: grip for the downforce level, the team's rating and the weather; the gear
// tables and their scaling; the car's size in the hidden modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/game_vars_block.h"
#include "race/rosters.h"

namespace {

constexpr int32_t CAR = 3;

// Car CAR driven by player 0, its driver in team 0 with the given rating.
void SetUpCar(int32_t rating, uint8_t level, uint16_t weather) {
    InitDriverRoster();
    InitTeamRoster();
    FrameStep = 2;
    Cars[CAR] = Car{};
    Cars[CAR].Controller = 0;
    Cars[CAR].PlayerSlot = 0;
    Cars[CAR].Driver = 0;
    DriverRoster[0].Team = 0;
    TeamRoster[0].Rating = static_cast<uint16_t>(rating);
    GameVars = GameVarsBlock{};
    GameVars.Downforce[0] = level;
    GameVars.Weather = weather;
}

TEST(CarSetup, GripFollowsRatingDownforceAndWeather) {
    struct Case {
        int32_t rating;
        uint8_t level;
        uint16_t weather;
        int32_t rearLow, rearHigh, frontLow, frontHigh;
    };
    const Case cases[] = {
        {100, 2, 0, 336, 486, 267, 387},
        {50, 4, 1, 265, 272, 253, 260},
        // Rating 100 at levels 1 and 3 makes the divisor a whole 36 and 48.
        {100, 0, 0, 336, 643, 267, 512},
        {100, 1, 0, 336, 553, 267, 440},
        {100, 3, 0, 336, 415, 267, 330},
        // Divisors just under a whole number, rounded down: 820 x 39 / 1000 = 31.98 is 31,
        // 882 x 68 / 1000 = 59.98 is 59, 942 x 52 / 1000 = 48.98 is 48.
        {90, 0, 0, 331, 643, 263, 512},
        {59, 4, 0, 321, 337, 255, 268},
        {29, 2, 0, 312, 415, 248, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rating " << c.rating << " level " << int(c.level));
        SetUpCar(c.rating, c.level, c.weather);
        InitCarHandling(CAR);
        const CarHandling& h = Cars[CAR].Handling;
        EXPECT_EQ(h.RearGripLow, c.rearLow);
        EXPECT_EQ(h.RearGripHigh, c.rearHigh);
        EXPECT_EQ(h.FrontGripLow, c.frontLow);
        EXPECT_EQ(h.FrontGripHigh, c.frontHigh);
    }
}

TEST(CarSetup, AComputerCarTakesPlayerOnesDownforceAndARaceTheConvertedSpeeds) {
    SetUpCar(100, 4, 0);
    GameVars.Downforce[1] = 0;
    Cars[CAR].Controller = -1;
    Cars[CAR].PlayerSlot = 1;
    InitCarHandling(CAR);
    const CarHandling& h = Cars[CAR].Handling;
    // Level 4 scales nothing: the top speeds are the km/h ones converted for 30 steps a second.
    const int16_t tops[7] = {16384, 154, 206, 235, 283, 303, 414};
    for (int g = 0; g <= 6; ++g) EXPECT_EQ(h.GearTopSpeed[g], tops[g]) << "gear " << g;
    EXPECT_EQ(h.PeakTorque[6], 19);
    EXPECT_EQ(h.TorqueFloor[3], -4096);
    EXPECT_EQ(h.TopSpeed, 414);
}

// At the least downforce (level 4) nothing is scaled: the torque tables are the car's own and the
// speeds of gears 1 to 6 are the km/h ones converted for 30 steps a second.
TEST(CarSetup, TheGearTablesAtTheLeastDownforce) {
    SetUpCar(100, 4, 0);
    InitCarHandling(CAR);
    const CarHandling& h = Cars[CAR].Handling;
    struct Row {
        const char* what;
        const int16_t* table;
        int16_t expected[GEAR_TABLE_SIZE];
    } rows[] = {
        {"peak speed", h.PeakSpeed, {0, 143, 189, 226, 264, 290, 366, 4096}},
        {"rev limit", h.RevLimitSpeed, {0, 143, 189, 226, 264, 290, 414, 4096}},
        {"peak torque", h.PeakTorque, {0, 84, 69, 50, 42, 20, 19, 4096}},
        {"torque at rest", h.TorqueAtRest, {128, 251, 134, 97, 44, -8, -28, 32}},
        {"torque floor", h.TorqueFloor, {-4096, -4096, -4096, -4096, -4096, -4096, -4096, -4096}},
    };
    for (const Row& row : rows)
        for (int g = 0; g < GEAR_TABLE_SIZE; ++g)
            EXPECT_EQ(row.table[g], row.expected[g]) << row.what << ", gear " << g;
}

TEST(CarSetup, MoreDownforceTakesMoreFromTheHigherGears) {
    SetUpCar(100, 0, 0);
    InitCarHandling(CAR);
    const CarHandling& h = Cars[CAR].Handling;
    // Gear 6 at level 0: x (3770 + 326 / 6) / 4096 on the speeds.
    EXPECT_EQ(h.GearTopSpeed[6], 414 * (3770 + 326 / 6) / 4096);
    EXPECT_EQ(h.TopSpeed, h.GearTopSpeed[6]);
    // Gear 1 keeps its speeds, and its torques lose 40 parts in 4096.
    EXPECT_EQ(h.GearTopSpeed[1], 154);
    EXPECT_EQ(h.PeakTorque[1], 84 * 4056 / 4096);
    // Torque of gear 6: x (2500 + (4096 - 40 - 2500) / 6) / 4096, rounding toward zero.
    EXPECT_EQ(h.TorqueAtRest[6], -28 * (2500 + 1556 / 6) / 4096);
    EXPECT_EQ(h.GearTopSpeed[0], 16384);
    EXPECT_EQ(h.GearTopSpeed[7], 4096);
}

// At the most downforce (level 0) every gear above the first loses speed, the sixth the most;
// the speeds are converted first, so a step of one sixtieth gives about half the race's values.
TEST(CarSetup, TheSpeedsOfGearsOneToSixAtTheMostDownforce) {
    const struct {
        int16_t frameStep;
        int16_t top[6], peak[6], revLimit[6];
    } cases[] = {
        {2, {154, 203, 228, 271, 286, 386}, {143, 186, 219, 253, 274, 341},
         {143, 186, 219, 253, 274, 386}},
        {1, {77, 101, 113, 135, 142, 193}, {71, 92, 109, 126, 137, 170},
         {71, 92, 109, 126, 137, 193}},
        {4, {308, 406, 458, 543, 573, 773}, {286, 373, 439, 506, 549, 683},
         {286, 373, 439, 506, 549, 773}},
    };
    for (const auto& c : cases) {
        SetUpCar(100, 0, 0);
        FrameStep = c.frameStep;
        InitCarHandling(CAR);
        const CarHandling& h = Cars[CAR].Handling;
        for (int g = 1; g <= 6; ++g) {
            SCOPED_TRACE(testing::Message() << "frame step " << c.frameStep << ", gear " << g);
            EXPECT_EQ(h.GearTopSpeed[g], c.top[g - 1]);
            EXPECT_EQ(h.PeakSpeed[g], c.peak[g - 1]);
            EXPECT_EQ(h.RevLimitSpeed[g], c.revLimit[g - 1]);
        }
    }
    FrameStep = 2;
}

TEST(CarSetup, TheTeamScalingMultipliesGearsOneToSix) {
    SetUpCar(60, 4, 0);
    InitCarHandling(CAR);
    const CarHandling before = Cars[CAR].Handling;
    ScaleGearTablesForTeam(CAR);
    const CarHandling& h = Cars[CAR].Handling;
    for (int g = 1; g <= 6; ++g) {
        EXPECT_EQ(h.PeakSpeed[g], before.PeakSpeed[g] * 960 / 1000) << g;
        EXPECT_EQ(h.PeakTorque[g], before.PeakTorque[g] * 960 / 1000) << g;
        EXPECT_EQ(h.GearTopSpeed[g], before.GearTopSpeed[g]) << g;
    }
    EXPECT_EQ(h.PeakSpeed[7], before.PeakSpeed[7]);
}

TEST(CarSetup, TheHandlingBlockOfAStandardCar) {
    SetUpCar(100, 2, 1);
    SlopeLimit = 0;  // as at the race's start
    InitCarHandling(CAR);
    EXPECT_EQ(SlopeLimit, 1024) << "the tilt beyond which a car is pushed";
    const CarHandling& h = Cars[CAR].Handling;
    const CarBody& b = Cars[CAR].Body;
    EXPECT_EQ(h.SteerRate, 131240);
    EXPECT_EQ(h.SteerStep, 3281);
    EXPECT_EQ(h.Inertia, 13);
    EXPECT_EQ(h.RearShare, 1866);
    EXPECT_EQ(h.FrontShare, 2229);
    EXPECT_EQ(h.Retention, 4072);
    EXPECT_EQ(h.HandlingFlags, 49);
    EXPECT_EQ(b.Handling, &Cars[CAR].Handling);
    EXPECT_EQ(b.GripModel, 2);
    EXPECT_EQ(b.Grip, 4096);
    EXPECT_EQ(b.SkidThreshold, 100);  // wet
    EXPECT_EQ(b.GripLossRate, 200);
    EXPECT_EQ(b.RearLoad, 4096 * 180 / 765);
    EXPECT_EQ(b.FrontLoad, 4096 * 215 / 765);
}

TEST(CarSetup, TheHiddenModesShrinkTheCar) {
    GameRecord record{};
    GameRecord* const saved = Record;
    Record = &record;
    struct Case {
        uint16_t cheat;
        int32_t halfWidth, halfLength;
    };
    for (const Case& c : {Case{0, 113, 200}, Case{1, 56, 100}, Case{2, 18, 66}, Case{3, 56, 100}}) {
        record.CheatMode = c.cheat;
        SetUpCar(100, 2, 0);
        InitCarHandling(CAR);
        EXPECT_EQ(Cars[CAR].Handling.HalfWidth, c.halfWidth) << c.cheat;
        EXPECT_EQ(Cars[CAR].Handling.HalfLength, c.halfLength) << c.cheat;
    }
    Record = saved;
}

}  // namespace
