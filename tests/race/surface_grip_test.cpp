// The grip of the surface under the rear wheels in both rule sets.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/game_vars_block.h"
#include "race/surface_grip.h"

namespace {

constexpr int32_t CAR = 2;

struct GripFixture : testing::Test {
    GameRecord record{};
    GameRecord* saved = Record;
    void SetUp() override {
        Record = &record;
        GameVars = GameVarsBlock{};
        Cars[CAR] = Car{};
        Cars[CAR].PlayerSlot = 0;
        Cars[CAR].TyreType = 1;
        CurrentPads[0] = PadPacket{};
        SetPadType(CurrentPads[0], PAD_TYPE_DIGITAL);
        SoftGripMode = 0;
    }
    void TearDown() override { Record = saved; }
    // Both rear wheels (2 and 3) on one code, the front ones on code 0.
    static uint16_t Rear(int32_t code) { return static_cast<uint16_t>(code << 4 | code); }
};

TEST_F(GripFixture, GrandPrixGripOfTheRearWheels) {
    struct Case {
        const char* what;
        uint16_t surfaces;
        uint16_t weather;
        uint8_t tyres, wings, pad;
        int16_t grip, model;
        int32_t softMode;
    };
    const Case cases[] = {
        {"racing surface", Rear(0), 0, 1, 0, PAD_TYPE_DIGITAL, 4096, 2, 0},
        {"analogue pad on code 3", Rear(3), 0, 1, 0, PAD_TYPE_ANALOGUE, 3096, 0, 0},
        {"one wheel on code 1", 0x0010, 0, 1, 0, PAD_TYPE_DIGITAL, 4092, 0, 0},
        {"codes 6 and 7 as the racing surface", 0x0067, 0, 1, 0, PAD_TYPE_DIGITAL, 4096, 2, 0},
        {"wet on slicks", Rear(0), 1, 1, 0, PAD_TYPE_DIGITAL, 4096, 0, 0},
        {"dry on wets: the soft circle", Rear(0), 0, 2, 0, PAD_TYPE_DIGITAL, 4096, 0, 1},
        {"both wings lost", Rear(0), 0, 1, 3, PAD_TYPE_DIGITAL, 4096 - 300, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        GameVars.Weather = c.weather;
        Car& car = Cars[CAR];
        car.TyreType = c.tyres;
        car.EventFlags = c.wings;
        car.Body.WheelSurfaces = c.surfaces;
        SetPadType(CurrentPads[0], c.pad);
        SimSurfaceGrip(CAR);
        EXPECT_EQ(car.Body.Grip, c.grip) << c.what;
        EXPECT_EQ(car.Body.GripModel, c.model) << c.what;
        EXPECT_EQ(SoftGripMode, c.softMode) << c.what;
    }
}

TEST_F(GripFixture, ArcadeGripOfTheRearWheels) {
    struct Case {
        const char* what;
        uint16_t surfaces, weather;
        int16_t grip;
    };
    const Case cases[] = {
        {"racing surface", Rear(0), 0, 4096},
        {"code 3: (2096 x 8000) >> 12", Rear(3), 0, 4093},
        {"code 3 in the wet", Rear(3), 1, 4093 * 3796 >> 12},
        {"one wheel on code 3 still full", 0x0003, 0, 4096},
    };
    for (const Case& c : cases) {
        SetUp();
        GameVars.Weather = c.weather;
        Cars[CAR].Body.WheelSurfaces = c.surfaces;
        ArcadeSurfaceGrip(CAR);
        EXPECT_EQ(Cars[CAR].Body.Grip, c.grip) << c.what;
    }
    EXPECT_EQ(4093 * 3796 >> 12, 3793);
}

// Both rear wheels on one code: the sum of the two terms, the loose surfaces' circle model, and
// each wheel's slow-down of the x and z velocity in turn.
TEST_F(GripFixture, EveryCodesTermAndSlowDownInBothRuleSets) {
    struct Case {
        bool arcade;
        int32_t code;
        int16_t grip, model;
        int32_t vx, vz;
    };
    const Case cases[] = {
        {false, 0, 4096, 2, 40960, -30000}, {false, 1, 4088, 0, 40960, -30000},
        {false, 2, 4088, 0, 40960, -30000}, {false, 3, 2096, 0, 40960, -30000},
        {false, 4, 3296, 0, 39454, -28898}, {false, 5, 3296, 0, 40441, -29621},
        {true, 0, 4096, 2, 40960, -30000},  {true, 1, 4096, 0, 40880, -29942},
        {true, 2, 4096, 0, 40960, -30000},  {true, 3, 4093, 0, 40441, -29621},
        {true, 4, 4096, 0, 40045, -29331},  {true, 5, 4096, 0, 40640, -29767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arcade " << c.arcade << " code " << c.code);
        SetUp();
        CarBody& body = Cars[CAR].Body;
        body.WheelSurfaces = Rear(c.code);
        body.Velocity64 = {40960, -30000, 640};
        if (c.arcade)
            ArcadeSurfaceGrip(CAR);
        else
            SimSurfaceGrip(CAR);
        EXPECT_EQ(body.Grip, c.grip);
        EXPECT_EQ(body.GripModel, c.model);
        EXPECT_EQ(body.Velocity64.x, c.vx);
        EXPECT_EQ(body.Velocity64.y, c.vz);
        EXPECT_EQ(body.Velocity64.z, 640);
    }
}

TEST_F(GripFixture, EachLostWingTakesItsOwnShareOfTheGrip) {
    struct Case {
        uint8_t wings;
        int16_t grip;
    } cases[] = {{CAR_REAR_WING_LOST, 4046}, {CAR_FRONT_WING_LOST, 3846}};
    for (const Case& c : cases) {
        SetUp();
        Cars[CAR].EventFlags = c.wings;
        SimSurfaceGrip(CAR);
        EXPECT_EQ(Cars[CAR].Body.Grip, c.grip) << int{c.wings};
        EXPECT_EQ(Cars[CAR].Body.GripModel, 0) << int{c.wings};
    }
}

TEST_F(GripFixture, ArcadeCodeOneSlowsTheCarOncePerRearWheel) {
    CarBody& body = Cars[CAR].Body;
    body.WheelSurfaces = Rear(1);
    body.Velocity64 = {10000, -8000, 640};
    ArcadeSurfaceGrip(CAR);
    EXPECT_EQ(body.Velocity64.x, (((10000 * 4092) >> 12) * 4092) >> 12);
    EXPECT_EQ(body.Velocity64.y, (((-8000 * 4092) >> 12) * 4092) >> 12);
    EXPECT_EQ(body.Velocity64.z, 640);  // the height is left alone
    EXPECT_EQ(body.GripModel, 0);
}

TEST_F(GripFixture, KerbsDrawFromTheGameGeneratorAndShakeTheCar) {
    // All four wheels on code 4 at speed 200: two wing draws (one per rear wheel, 0..201 each),
    // then roll and pitch draws of 0..100, in that order.
    CarBody& body = Cars[CAR].Body;
    body.WheelSurfaces = 0x4444;
    body.Speed = 200;
    GameVars.Damage = 1;  // the wing takes the kerb's blows only with damage on
    record.RandomSeed = 1234;
    GameRecord copy = record;
    GameRecord* const mine = Record;
    Record = &copy;
    const int32_t wing1 = GameRandom() % 202, wing2 = GameRandom() % 202;
    const int32_t roll = GameRandom() % 101, pitch = GameRandom() % 101;
    Record = mine;
    SimSurfaceGrip(CAR);
    EXPECT_EQ(Cars[CAR].FrontWingDamage, (wing1 > 100) + (wing2 > 100));
    EXPECT_EQ(body.Roll, -roll);
    EXPECT_EQ(body.Pitch, pitch);
    EXPECT_EQ(body.Bump, -5);
    EXPECT_EQ(body.BumpRate, -480);  // -800 held at -480
    EXPECT_EQ(int{record.RandomSeed}, int{copy.RandomSeed});
}

TEST_F(GripFixture, ALiftedWheelShakesTheCar) {
    struct Case {
        bool arcade;
        int32_t wheel, clearance;  // above the mean of the four
        int32_t roll, pitch, bump, bumpRate;
    };
    // Roll falls for the left wheels 0 and 2, pitch rises for the front wheels 0 and 1.
    const Case cases[] = {
        {false, 1, 30, 80, 80, -30, -170},   {true, 1, 30, 20, 20, -30, -35},
        {false, 0, 30, -80, 80, -30, -170},  {true, 0, 30, -20, 20, -30, -35},
        {false, 2, 30, -80, -80, -30, -170}, {true, 2, 30, -20, -20, -30, -35},
        {false, 3, 11, 80, -80, -11, -113},  {true, 3, 11, 20, -20, -11, -16},
        {false, 3, 10, 0, 0, 0, 0},          {true, 3, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "arcade " << c.arcade << " wheel " << c.wheel << " by " << c.clearance);
        SetUp();
        CarBody& body = Cars[CAR].Body;
        body.WheelSurfaces = 0x0100;
        body.Speed = 40;
        body.WheelClearance[c.wheel] = c.clearance;
        if (c.arcade)
            ArcadeSurfaceGrip(CAR);
        else
            SimSurfaceGrip(CAR);
        EXPECT_EQ(body.Roll, c.roll);
        EXPECT_EQ(body.Pitch, c.pitch);
        EXPECT_EQ(body.Bump, c.bump);
        EXPECT_EQ(body.BumpRate, c.bumpRate);
    }
}

// Only the four wheels shake the car: with all four on the ground (none above the mean), a car
// driving along +x with its wheels turning is not shaken, whatever lies beside the clearances.
TEST_F(GripFixture, WithNoWheelLiftedTheCarIsNotShaken) {
    for (const bool arcade : {false, true}) {
        SetUp();
        CarBody& body = Cars[CAR].Body;
        body.WheelSurfaces = 0x0100;
        body.Speed = 40;
        body.Heading = 1024;
        body.FrontWheelAngle = 3000;
        body.RearWheelAngle = 3000;
        if (arcade)
            ArcadeSurfaceGrip(CAR);
        else
            SimSurfaceGrip(CAR);
        EXPECT_EQ(body.Roll, 0) << "arcade " << arcade;
        EXPECT_EQ(body.Pitch, 0) << "arcade " << arcade;
        EXPECT_EQ(body.Bump, 0) << "arcade " << arcade;
        EXPECT_EQ(body.BumpRate, 0) << "arcade " << arcade;
    }
}

// Grand Prix shaking needs a speed above 16 either way; the arcade shakes at any speed.
TEST_F(GripFixture, OnlyACarFasterThan16ShakesInGrandPrixMode) {
    struct Case {
        bool arcade;
        int32_t speed;
        int32_t bump;
    } cases[] = {{false, 16, 0}, {false, 17, -30}, {false, -17, -30}, {false, -16, 0},
                 {true, 0, -30}};
    for (const Case& c : cases) {
        SetUp();
        CarBody& body = Cars[CAR].Body;
        body.WheelSurfaces = 0x0100;
        body.Speed = c.speed;
        body.WheelClearance[1] = 30;
        if (c.arcade)
            ArcadeSurfaceGrip(CAR);
        else
            SimSurfaceGrip(CAR);
        EXPECT_EQ(body.Bump, c.bump) << c.arcade << " speed " << c.speed;
    }
}

}  // namespace
