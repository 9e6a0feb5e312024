// The physics step on a flat road: parking and the settle of a car at rest, the steering range,
// the walls, the grip levels, the yaw-rate rule, neutral, the kinematic probe and the torque
// curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "race/car.h"
#include "race/car_physics.h"
#include "tests/support/car.h"

namespace {

using testing_support::FlatRoad;
using testing_support::PlaceTestCar;

constexpr int32_t FACING_Z = 0, FACING_X = 1024;

TEST(CarPhysics, ASlowCarWithNothingPressedStopsDead) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
    const LongVector start = body.Position;
    body.Velocity64 = {0, 19 * 64, 0};  // 19 units a step along the car
    CarPhysicsStep(body, 0, 0, 0);
    EXPECT_EQ(body.Velocity.x, 0);
    EXPECT_EQ(body.Velocity.y, 0);
    EXPECT_EQ(body.Velocity64.y, 0);
    EXPECT_EQ(body.Position.x, start.x);
    EXPECT_EQ(body.Position.y, start.y);
    // At 20 the car rolls on.
    body = PlaceTestCar(0, 1, 1, FACING_Z);
    body.Velocity64 = {0, 20 * 64, 0};
    CarPhysicsStep(body, 0, 0, 0);
    EXPECT_GT(body.Position.y, start.y);
}

TEST(CarPhysics, ACarAtRestSettlesBackTowardsWhereItStood) {
    testing_support::InstalledTrack track(FlatRoad(false));
    // Two cars slightly rolled, moved 80 across by a kinematic step: one at rest (Speed 0), whose
    // attitude and position go only 1/16 and 1/8 of the way, and one rolling, which goes all of it.
    CarBody bodies[2];
    for (int i = 0; i < 2; ++i) {
        CarBody& b = PlaceTestCar(i, 1, 1, FACING_Z);
        b.Rotation[2][0] = 300;  // the lateral axis dips
        b.Rotation[0][1] = -300;
        b.Velocity = {80, 0, 0};
        b.Speed = i == 0 ? 0 : 5;
        bodies[i] = b;
    }
    const CarBody saved = bodies[0];
    for (CarBody& b : bodies) CarPhysicsStep(b, 0, -1, 0);
    const CarBody &rest = bodies[0], &rolling = bodies[1];
    EXPECT_EQ(rolling.Position.x, saved.Position.x + 80);
    EXPECT_EQ(rest.Position.x, (7 * saved.Position.x + rolling.Position.x) >> 3);
    EXPECT_EQ(rest.Position.x, saved.Position.x + 10);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rest.Rotation[r][k],
                      (15 * saved.Rotation[r][k] + rolling.Rotation[r][k]) >> 4)
                << r << k;
    EXPECT_NE(rolling.Rotation[2][0], saved.Rotation[2][0]);  // the roll did change
}

// Only a car at rest settles: Speed 0 or -1 with no yaw. Moved 80 across by a kinematic step, a
// settling car goes 1/8 of the way, any other the whole way.
TEST(CarPhysics, OnlyASpeedOf0OrMinus1WithoutYawSettles) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        int32_t speed, yawRate, moved;
    } cases[] = {{0, 0, 10}, {-1, 0, 10}, {1, 0, 80}, {-2, 0, 80}, {0, 20, 80}, {-1, 20, 80}};
    for (const auto& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        const int32_t x = body.Position.x;
        body.Velocity = {80, 0, 0};
        body.Speed = c.speed;
        body.YawRate() = c.yawRate;
        CarPhysicsStep(body, 0, -1, 0);
        EXPECT_EQ(body.Position.x, x + c.moved) << "speed " << c.speed << ", yaw " << c.yawRate;
    }
}

TEST(CarPhysics, SteeringBeyondTheLockActsAsTheLock) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody bodies[2];
    const int32_t steering[2] = {5000, 4000};
    for (int i = 0; i < 2; ++i) {
        bodies[i] = PlaceTestCar(i, 1, 1, FACING_Z);
        bodies[i].Velocity64 = {0, 150 * 64, 0};
        for (int step = 0; step < 10; ++step) CarPhysicsStep(bodies[i], steering[i], 2048, 0);
    }
    EXPECT_EQ(bodies[0].Steering, 4000);
    EXPECT_EQ(bodies[0].SteerSin, bodies[1].SteerSin);
    EXPECT_EQ(bodies[0].YawRate(), bodies[1].YawRate());
    EXPECT_EQ(bodies[0].Position.x, bodies[1].Position.x);
    EXPECT_EQ(bodies[0].Position.y, bodies[1].Position.y);
    EXPECT_NE(bodies[0].Position.x, PlaceTestCar(0, 1, 1, FACING_Z).Position.x);  // it turned
}

TEST(CarPhysics, TheWallStopsAHeadOnCarAndKeepsMostOfASideOnOne) {
    testing_support::InstalledTrack track(FlatRoad(true));
    struct Case {
        const char* what;
        int32_t heading, startZ;
        int32_t velocityZ;
    };
    // Both move 100 along +z into the wall at z = 4096; the probe at 31/8 of the move finds it.
    // Head on, the lateral axis is across the wall's normal: nothing is kept. Side on, the
    // lateral axis lies along the normal: the reflected -100 keeps 3365/4096 of itself.
    const Case cases[] = {
        {"head on", FACING_Z, 3600, 0},
        {"side on", FACING_X, 3650, (-100 * 3365) >> 12},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 3, c.heading);
        body.Position.y = c.startZ;
        body.Velocity = {0, 100, 0};
        body.Speed = 0;
        CarPhysicsStep(body, 0, -1, 0);
        EXPECT_EQ(body.ContactFlags, 7u) << c.what;
        EXPECT_EQ(body.Velocity.x, 0) << c.what;
        EXPECT_EQ(body.Velocity.y, c.velocityZ) << c.what;
        EXPECT_EQ(body.FrontGripLevel, 2000) << c.what;
        EXPECT_EQ(body.RearGripLevel, 2000) << c.what;
        EXPECT_LT(body.Position.y, 4096 - 100) << c.what;  // pushed back inside
    }
    EXPECT_EQ((-100 * 3365) >> 12, -83);
}

// A wall hit kicks the yaw by the forward axis's share along the wall normal / 16 (at most 256),
// turned round when the lateral axis leans against the normal; x 64 into the yaw rate. The wall
// at z = 4096 faces -z.
TEST(CarPhysics, AWallHitKicksTheYawByTheForwardAxisAlongTheNormal) {
    testing_support::InstalledTrack track(FlatRoad(true));
    const struct {
        const char* what;
        int32_t heading;
        int32_t yawRate;
    } cases[] = {
        {"head on: the whole kick", FACING_Z, -256 * 64},
        {"side on: none", FACING_X, 0},
        {"backing into it", FACING_Z + 2048, 256 * 64},
        {"aslant to +x", 512, (2896 >> 4) * 64},      // lateral against the normal: turned
        {"aslant to -x", 4096 - 512, -(2896 >> 4) * 64},
    };
    for (const auto& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 3, c.heading);
        body.Position.y = 3600;
        body.Velocity = {0, 100, 0};
        CarPhysicsStep(body, 0, -1, 0);
        ASSERT_EQ(body.ContactFlags, 7u) << c.what;
        EXPECT_NEAR(body.YawRate(), c.yawRate, 64) << c.what;
    }
}

// The walls of a section act on a car up to 384 above its highest and below its lowest point
// (the flat road lies at height 0; a smaller y is higher).
TEST(CarPhysics, TheWallsReachA384HeightBandAroundTheSection) {
    testing_support::InstalledTrack track(FlatRoad(true));
    const struct {
        int32_t y;
        uint32_t flags;
    } cases[] = {{-384, 7}, {-385, 0}, {384, 7}, {385, 0}};
    for (const auto& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 3, FACING_Z);
        body.Position.y = 3600;
        body.Position.z = c.y;
        body.Velocity = {0, 100, 0};
        CarPhysicsStep(body, 0, -1, 0);
        EXPECT_EQ(body.ContactFlags, c.flags) << "at height " << c.y;
    }
}

// The walls of a section act on a car whose new place lies within its bounds, the ends included.
// Here the section reaches 4096 from its origin on one side, walled along that end, and the car
// drives towards it and ends its step on the bound or one past it, on each of the four sides.
TEST(CarPhysics, TheWallsReachACarExactlyOnTheSectionsBound) {
    const struct {
        const char* side;
        int32_t minX, minZ, maxX, maxZ;
        tools::Border wall;
        int32_t heading, dirX, dirZ;
    } sides[] = {
        {"-z", -1024, -4096, 1024, 0, tools::Border::FirstRow, 2048, 0, -1},
        {"+z", -1024, 0, 1024, 4096, tools::Border::LastRow, 0, 0, 1},
        {"+x", 0, -1024, 4096, 1024, tools::Border::LastColumn, 1024, 1, 0},
        {"-x", -4096, -1024, 0, 1024, tools::Border::FirstColumn, 3072, -1, 0},
    };
    for (const auto& side : sides) {
        tools::TrackDataBuilder road;
        tools::PieceOptions options;
        options.width = 2048;
        road.AddRectangle(0, 0, side.minX, side.minZ, side.maxX, side.maxZ, 0, options);
        road.SetWall(0, side.wall);
        testing_support::InstalledTrack track(road);
        const struct {
            int32_t end;  // how far from the origin the step ends
            uint32_t flags;
        } cases[] = {{4096, 7}, {4097, 0}};
        for (const auto& c : cases) {
            CarBody& body = PlaceTestCar(0, 2, 2, side.heading);
            body.Position.x = side.dirX * 3696;
            body.Position.y = side.dirZ * 3696;
            body.Velocity = {side.dirX * (c.end - 3696), side.dirZ * (c.end - 3696), 0};
            CarPhysicsStep(body, 10, -1, 0);  // steered: every probe from the old place on
            EXPECT_EQ(body.ContactFlags, c.flags) << side.side << ", ending " << c.end << " out";
        }
    }
}

TEST(CarPhysics, AKinematicStepWithoutSteeringProbesOnePointOnly) {
    testing_support::InstalledTrack track(FlatRoad(true));
    // The nose already touches the wall (z 3950 + 200); 31/8 of a 100 move ahead the centre lies
    // beyond the wall, where it does not act. Only a probe from the old position finds it.
    struct Case {
        const char* what;
        int32_t steering, throttle;
        uint32_t flags;
    };
    const Case cases[] = {
        {"kinematic, no steering: the last point only", 0, -1, 0},
        {"kinematic, steering: the whole range", 10, -1, 7},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 3, FACING_Z);
        body.Position.y = 3950;
        body.Velocity = {0, 100, 0};
        CarPhysicsStep(body, c.steering, c.throttle, 0);
        EXPECT_EQ(body.ContactFlags, c.flags) << c.what;
        EXPECT_EQ(ProbeFromStart, c.steering != 0 ? 1 : 0) << c.what;
    }
}

TEST(CarPhysics, SlidingNeverTakesTheGripLevelsBelow2800) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        const char* what;
        uint16_t level;
        int16_t skid;
        uint16_t after;
    };
    const Case cases[] = {
        {"sliding from 3000", 3000, 1000, 2900},
        {"sliding from 2850", 2850, 1000, 2800},
        {"sliding from a wall's 2000", 2000, 1000, 2800},
        {"skid under the threshold", 3000, 499, 4096},
        {"skid at the threshold", 3000, 500, 2900},
        {"skid at the threshold the other way", 3000, -500, 2900},
        {"skid under the threshold the other way", 3000, -499, 4096},
        {"not sliding from 2000", 2000, 0, 3400},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.ContactFlags = c.skid != 0 ? 3 : 0;
        body.Skid = c.skid;
        body.FrontGripLevel = body.RearGripLevel = c.level;
        CarPhysicsStep(body, 0, 0, 0);
        EXPECT_EQ(body.FrontGripLevel, c.after) << c.what;
        EXPECT_EQ(body.RearGripLevel, c.after) << c.what;
    }
}

// The grip models: 2 clamps each force and marks the axle that was clamped; 0 scales the pair back
// onto the friction circle and marks it; 1 first clamps the lateral forces without marking, so a
// slide straight across then lies inside the circle. An axle inside the circle gets its grip
// level back at once (4096); under model 2 it only climbs by 1400.
TEST(CarPhysics, EachGripModelMarksAndRestoresTheAxlesItsOwnWay) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        const char* what;
        int16_t model;
        int32_t across;  // sideways, world units a step
        uint32_t flags;
        uint16_t level;
    } cases[] = {
        {"rectangle, standing", 2, 0, 0, 3400},   {"circle, standing", 0, 0, 0, 4096},
        {"lateral then circle, standing", 1, 0, 0, 4096},
        {"rectangle, sliding across", 2, 50, 3, 3400},
        {"circle, sliding across", 0, 50, 3, 3400},
        {"lateral then circle, sliding across", 1, 50, 0, 4096},
    };
    for (const auto& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.GripModel = c.model;
        body.FrontGripLevel = body.RearGripLevel = 2000;
        body.Velocity64 = {c.across * 64, 0, 0};
        CarPhysicsStep(body, 0, 0, 0);
        EXPECT_EQ(body.ContactFlags & 3u, c.flags) << c.what;
        EXPECT_EQ(body.FrontGripLevel, c.level) << c.what;
        EXPECT_EQ(body.RearGripLevel, c.level) << c.what;
    }
}

TEST(CarPhysics, ASmallNegativeYawRateWithoutSteeringIsZeroed) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        int32_t yawRate, steering, after;
    };
    const Case cases[] = {
        {-20, 0, 0}, {20, 0, 20}, {-21, 0, -21}, {-20, 5, -20}, {-70000, 0, -65536}};
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.YawRate() = c.yawRate;
        CarPhysicsStep(body, c.steering, -1, 0);
        EXPECT_EQ(body.YawRate(), c.after) << c.yawRate << " steering " << c.steering;
    }
}

TEST(CarPhysics, InNeutralTheEngineDrivesNothingAndTheRevsFollowTheThrottle) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        int32_t gear;
        bool moves;
    };
    // A drive slip left from the last step pushes a car in gear, not one in neutral.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.Gear = c.gear;
        body.RearLongSlip = -3000;
        CarPhysicsStep(body, 0, 4096, 0);
        EXPECT_EQ(body.Velocity.y != 0, c.moves) << "gear " << c.gear;
    }
    CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
    body.Gear = 0;
    const int32_t revs[] = {960, 1860, 2703, 3494};  // ((4096 >> 2) + revs) x 15 >> 4
    for (int32_t want : revs) {
        CarPhysicsStep(body, 0, 4096, 0);
        EXPECT_EQ(body.Revs, want);
    }
    CarPhysicsStep(body, 0, 0, 0);
    EXPECT_EQ(body.Revs, 3494 * 15 >> 4);
}

// In gear the revs are the speed over the gear's rev-limit speed, not held at 4096; in neutral
// they follow the throttle and stay within 0..4096.
TEST(CarPhysics, TheRevsAreTheSpeedOverTheGearsLimitAndNeutralsStayWithin0To4096) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        const char* what;
        int32_t gear, speed, throttle, revsBefore;
        int32_t revs;  // -1: the speed over gear 1's rev-limit speed
    };
    const Case cases[] = {
        {"gear 1 at 100", 1, 100, 0, 0, -1},
        {"gear 1 at 200, past the limit", 1, 200, 0, 0, -1},
        {"neutral, high", 0, 0, 4096, 8000, 4096},
        {"neutral, reversing throttle", 0, 0, -1024, 0, 0},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.Gear = c.gear;
        body.Revs = c.revsBefore;
        body.Velocity64 = {0, c.speed * 64, 0};
        const int32_t limit = body.Handling->RevLimitSpeed[1];
        CarPhysicsStep(body, 0, c.throttle, 0);
        EXPECT_EQ(body.Revs, c.revs >= 0 ? c.revs : c.speed * 4096 / limit) << c.what;
    }
}

// The wheels turn by twice the speed a step, less the slip: the rear by the drive slip / 64 in
// gear (none in neutral), the front by the front slip bias / 64; at speed -1 neither turns.
TEST(CarPhysics, TheWheelsTurnByTwiceTheSpeedLessTheirSlip) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        int32_t speed, gear, rearSlip, frontBias;
        int32_t rearTurn, frontTurn;
    };
    const Case cases[] = {
        {100, 0, -640, 0, 200, 200},
        {100, 1, -640, 0, 220, 200},
        {100, 0, 0, 640, 200, 180},
        {-1, 1, -640, 640, 0, 0},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.Velocity64 = {0, c.speed * 64, 0};
        body.Velocity = {0, c.speed, 0};
        body.Speed = c.speed;
        body.Gear = c.gear;
        body.RearLongSlip = c.rearSlip;
        body.FrontSlipBias = c.frontBias;
        const uint16_t rear = body.RearWheelAngle, front = body.FrontWheelAngle;
        CarPhysicsStep(body, 0, 0, 0);
        EXPECT_EQ(static_cast<uint16_t>(body.RearWheelAngle - rear), c.rearTurn & 0xFFFF)
            << c.speed << " gear " << c.gear;
        EXPECT_EQ(static_cast<uint16_t>(body.FrontWheelAngle - front), c.frontTurn & 0xFFFF)
            << c.speed << " bias " << c.frontBias;
    }
}

// A car tilted beyond the slope limit is pushed down the tilt by a quarter of its up axis's x
// or z term; a tilt of exactly the limit is not.
TEST(CarPhysics, OnlyATiltBeyondTheSlopeLimitPushesTheCar) {
    testing_support::InstalledTrack track(FlatRoad(false));
    // Columns lateral, up, forward; the up axis leans 1024 towards +x or towards +z.
    const FixedRotation towardsX = {{-3966, 1024, 0}, {0, 0, 4096}, {1024, 3966, 0}};
    const FixedRotation towardsZ = {{-4096, 0, 0}, {0, 1024, 3966}, {0, 3966, -1024}};
    const struct {
        const char* what;
        const FixedRotation* rotation;
        LongVector velocity64;
        int32_t limit;
        int32_t dx, dz;  // against the same step with no push
    } cases[] = {
        {"x at the limit", &towardsX, {0, 100 * 64, 0}, 1024, 0, 0},
        {"x beyond it", &towardsX, {0, 100 * 64, 0}, 1023, -256, 0},
        {"z at the limit", &towardsZ, {0, 100 * 64, -25 * 64}, 1024, 0, 0},
        {"z beyond it", &towardsZ, {0, 100 * 64, -25 * 64}, 1023, 0, -256},
    };
    for (const auto& c : cases) {
        LongVector after[2];
        for (int run = 0; run < 2; ++run) {
            CarBody& body = PlaceTestCar(0, 1, 3, FACING_Z);
            std::copy(&(*c.rotation)[0][0], &(*c.rotation)[0][0] + 9, &body.Rotation[0][0]);
            body.Velocity64 = c.velocity64;
            SlopeLimit = run == 0 ? 4096 : c.limit;
            CarPhysicsStep(body, 0, 0, 0);
            after[run] = body.Velocity64;
        }
        SlopeLimit = 1024;
        EXPECT_EQ(after[1].x - after[0].x, c.dx) << c.what;
        EXPECT_EQ(after[1].y - after[0].y, c.dz) << c.what;
    }
}

// The new up axis is the old one leant by the roll along the lateral axis and the pitch along
// the forward one (each x 2 for a level car: x 4096 >> 11). Once its x or z term lies beyond
// 400 either way, roll and pitch are damped to 15/16; at 400 they are not. The up axis's height
// term (4096 on a level car) does not count.
TEST(CarPhysics, RollAndPitchAreDampedOnceTheUpAxisLeansBeyond400) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        const char* what;
        int32_t roll, pitch;  // before the step: a kinematic step on flat ground keeps a quarter
        int16_t upX, upZ;     // the up axis's x and z terms before the step
        int32_t rollAfter, pitchAfter;
    };
    // Facing +z the lateral axis points along -x: a roll of r leans the up axis by -2r in x.
    const Case cases[] = {
        {"x at 400", -800, 0, 0, 0, -200, 0},
        {"x at 401", -800, 0, 1, 0, -200 * 15 / 16, 0},
        {"x at -400", 800, 0, 0, 0, 200, 0},
        {"x at -401", 800, 0, -1, 0, 200 * 15 / 16, 0},
        {"z at 400", 0, 800, 0, 0, 0, 200},
        {"z at 401", 0, 800, 0, 1, 0, 200 * 15 / 16},
        {"z at -400", 0, -800, 0, 0, 0, -200},
        {"z at -401, roll damped too", -40, -800, 0, -1, -10 * 15 / 16, -200 * 15 / 16},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        body.Roll = c.roll;
        body.Pitch = c.pitch;
        body.Rotation[0][1] = c.upX;
        body.Rotation[1][1] = c.upZ;
        CarPhysicsStep(body, 0, -1, 0);
        EXPECT_EQ(body.Roll, c.rollAfter) << c.what;
        EXPECT_EQ(body.Pitch, c.pitchAfter) << c.what;
    }
    EXPECT_EQ(-200 * 15 / 16, -187);
}

// The skid, worked out while the rear slides with the handling's skid bit set: with n the fine
// velocity's length / 32 and s its part along the lateral axis x 128, the share s / n, weighted by
// how far |Speed| is past 65 (up to 90 more), x 19 / 16, gives the skid, with a square term on top
// and the sign turned round. A slide straight across (s at its bound) gives none. A kinematic
// step leaves the fine velocity and the speed as they are.
TEST(CarPhysics, TheSkidGrowsWithTheSideSlipAndTheSpeedPast65) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        const char* what;
        int32_t vx, vz, speed;  // the fine velocity's length 3200: n = 100
        uint32_t flags;
        uint8_t handlingFlags;
        int16_t skid;
    };
    // Facing +z the lateral axis is -x: vx -1920 gives s = 1920 x 128 = 245760.
    // At speed 110: 245760 x 45 / 90 / 100 = 1228, x 19 >> 4 = 1458, skid -1458 - 64.
    const Case cases[] = {
        {"sliding left at 110", -1920, 2560, 110, 2, 49, -1522},
        {"sliding right at 110", 1920, 2560, 110, 2, 49, 1523},
        {"reversing at 110", -1920, -2560, -110, 2, 49, -1522},
        {"at 200: the weight stops at 90", -1920, 2560, 200, 2, 49, -3176},
        {"at 65: no weight", -1920, 2560, 65, 2, 49, 0},
        {"at 66", -1920, 2560, 66, 2, 49, -32},
        {"straight across", -3200, 0, 110, 2, 49, 0},
        {"straight across the other way", 3200, 0, 110, 2, 49, 0},
        {"the front sliding only", -1920, 2560, 110, 1, 49, 0},
        {"no skid bit", -1920, 2560, 110, 2, 49 & ~0x20, 0},
        {"standing", 0, 0, 110, 2, 49, 0},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 1, FACING_Z);
        CarHandling& h = *body.Handling;
        const uint8_t keptFlags = h.HandlingFlags;
        h.HandlingFlags = c.handlingFlags;
        body.Velocity64 = {c.vx, c.vz, 0};
        body.Speed = c.speed;
        body.ContactFlags = c.flags;
        body.Skid = 999;
        CarPhysicsStep(body, 0, -1, 0);
        h.HandlingFlags = keptFlags;
        EXPECT_EQ(body.Skid, c.skid) << c.what;
    }
}

TEST(TorqueCurve, RisesToThePeakAndFallsToTheTopSpeed) {
    struct Case {
        const char* what;
        int32_t atRest, peak, peakSpeed, topSpeed, speed, torque;
    };
    // Gear 1 of the race's table: 251 at rest, 84 at 121, falling to 0 at 154; floor -4096.
    const int32_t u = (79 << 12) / 33;  // 79 beyond the peak of a 33-wide fall
    const Case cases[] = {
        {"at rest", 251, 84, 121, 154, 0, 251},
        {"at the peak", 251, 84, 121, 154, 121, 84},
        {"at the top speed", 251, 84, 121, 154, 154, 0},
        {"beyond it", 251, 84, 121, 154, 200, (4096 - u * u / 4096) * 84 >> 12},
        {"reversing a full peak speed", 251, 84, 121, 154, -121, 84},
        // Below the peak a negative floor becomes a quarter of the peak.
        {"a negative torque at rest", -8, 20, 245, 303, 0, 20 >> 2},
        // Neutral: a peak speed of 0 gives no torque when reversing rather than dividing by zero.
        {"neutral, reversing", 128, 0, 0, 16384, -10, 0},
        {"neutral, rolling", 128, 0, 0, 16384, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TorqueCurve(c.atRest, c.peak, -4096, c.peakSpeed, c.topSpeed, c.speed), c.torque)
            << c.what;
}

TEST(CarPhysics, SmallOperations) {
    FixedMatrix m;
    YawMatrix(m, 0);
    EXPECT_EQ(m.M[0][0], 4096);
    EXPECT_EQ(m.M[0][2], 0);
    YawMatrix(m, 400);  // c = 4096 - (39 / 2), s = (4096 - 39 / 6) x 400 >> 12
    EXPECT_EQ(m.M[0][0], 4077);
    EXPECT_EQ(m.M[2][0], 399);
    EXPECT_EQ(m.M[0][2], -399);

    LongVector v{0, 100, 0};
    ReflectOffWall(v, {0, -8192, 0});  // into the wall: mirrored
    EXPECT_EQ(v.y, -100);
    ReflectOffWall(v, {0, -8192, 0});  // away from it: untouched
    EXPECT_EQ(v.y, -100);

    SoftGripMode = 0;
    EXPECT_EQ(GripSaturation(4095), 4096);
    EXPECT_EQ(GripSaturation(16384), 2048);  // twice the limit: halved
    SoftGripMode = 1;
    SoftGripSlope = 128;
    EXPECT_LT(GripSaturation(4096), 4096);
    EXPECT_EQ(GripSaturation(0), 0);
    SoftGripMode = 0;

    CarBody body{};
    LevelRotation(1024, body.Rotation);
    LongVector local;
    ToLocal16(body, {0x10000 + 50, 0, 0}, local);  // the low 16 bits only
    EXPECT_EQ(local.z, 50);
    EXPECT_EQ(local.x, 0);
    // Three components and nothing past them.
    struct {
        LongVector v;
        int32_t after;
    } out{{1, 2, 3}, 77};
    ToLocal16(body, {30, -40, 7}, out.v);
    EXPECT_EQ(out.v.x, -40);  // lateral: the car faces +x, its lateral axis along +z
    EXPECT_EQ(out.v.y, 7);
    EXPECT_EQ(out.v.z, 30);
    EXPECT_EQ(out.after, 77);
}

}  // namespace

TEST(PhysicsOperations, TheRampRisesFromNothingAtMinusRToYAtZero) {
    const int32_t cases[][4] = {
        // x, y, r, result
        {-100, 800, 100, 0}, {-101, 800, 100, 0},   {-50, 800, 100, 400},
        {0, 800, 100, 800},  {100, 800, 100, 1600}, {-1, 800, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RampFactor(c[0], c[1], c[2]), c[3]) << c[0];
}

// The soft saturation (wet tyres in the dry): with m two thirds of the force's 4.12 root, up to
// 4096 it rises as m - m^3 / 3 (at most 2731), beyond it falls from 2731 by one for every slope
// units past 4096, and never below 0; the factor is that over m.
TEST(PhysicsOperations, TheSoftSaturationRisesToTheLimitThenFallsBySlope) {
    const struct {
        int32_t k, slope, factor;
    } cases[] = {
        {1000, 128, 3950},   // m 1348, d 1300
        {4096, 128, 3489},   // m 2730, d 2326
        {9801, 128, 2647},   // m 4224: one slope past the limit, d 2730
        {9801, 64, 2646},    // two slopes past it, d 2729
        {16384, 128, 2040},  // m 5461, d 2721
        {70000000, 128, 0},  // far past it: d below 0
    };
    for (const auto& c : cases) {
        SoftGripMode = 1;
        SoftGripSlope = c.slope;
        EXPECT_EQ(GripSaturation(c.k), c.factor) << c.k << " " << c.slope;
    }
    SoftGripMode = 0;
    SoftGripSlope = 128;
}

TEST(PhysicsOperations, TheWheelPointsLieAtTheCornersOfTheWheelBase) {
    CarHandling handling{};
    handling.HalfWidth = 113;
    handling.HalfLength = 200;
    handling.LengthOffset = 20;
    CarBody body{};
    body.Handling = &handling;
    LevelRotation(FACING_Z, body.Rotation);  // the lateral axis along -x
    body.Position = {1000, 2000, 50};
    struct {
        LongVector points[4];
        LongVector after;
    } out{{}, {77, 77, 77}};
    WheelPoints(body, out.points);
    const LongVector* wheels = out.points;
    EXPECT_EQ(out.after.x, 77) << "four points and nothing past them";
    EXPECT_EQ(out.after.y, 77);
    EXPECT_EQ(out.after.z, 77);
    const int32_t expected[4][2] = {{1113, 2220}, {887, 2220}, {1113, 1820}, {887, 1820}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(wheels[i].x, expected[i][0]) << i;
        EXPECT_EQ(wheels[i].y, expected[i][1]) << i;
        EXPECT_EQ(wheels[i].z, 50) << i;
    }
}

TEST(PhysicsOperations, TheSkidNudgesTheYawWithinItsLimitAndTheDecayStopsAtZero) {
    const int32_t nudges[][4] = {
        // skid, k, limit, yaw rate after (from 100)
        {50, 64, 100, 132},
        {-100, 64, 100, 36},
        {101, 64, 100, 100},
        {10, 64, 0, 100},
    };
    for (const auto& c : nudges) {
        CarBody body{};
        body.YawRate() = 100;
        body.Skid = static_cast<int16_t>(c[0]);
        NudgeYawBySkid(body, c[1], c[2]);
        EXPECT_EQ(body.YawRate(), c[3]) << c[0];
    }
    const int32_t decays[][3] = {
        // yaw rate, amount, after
        {100, 30, 70}, {20, 30, 0}, {-100, 30, -70}, {-20, 30, 0}, {0, 30, 0},
    };
    for (const auto& c : decays) {
        CarBody body{};
        body.YawRate() = c[0];
        DecayYawRate(body, c[1]);
        EXPECT_EQ(body.YawRate(), c[2]) << c[0];
    }
}
