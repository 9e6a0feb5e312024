// Car-to-car contact rule by rule: the computer drivers' end-point push, the circle trees' child
// offsets and pair radii, the contacts and push of two whole cars placed side by side, nose to
// nose, nose to tail and across, and how the response moves free and held cars and shares their
// velocity.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/game_record.h"
#include "race/car_contact.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "tests/support/car.h"

namespace {

constexpr uint16_t Leaf(int32_t radius) {
    return static_cast<uint16_t>(radius * 32);
}
constexpr uint16_t Parent(int32_t radius, int32_t childOffset) {
    return static_cast<uint16_t>(radius * 32 + childOffset);
}

int32_t CountTrees(const ContactCircle* circle, const ContactCircle* list) {
    Contact.Push = {0, 0, 0};
    Contact.Count = 0;
    CollideCircleTrees(circle, list);
    return Contact.Count;
}

// The child offset is all of W's low five bits: a parent (radius 101, odd, so that a sixth bit
// would be the radius's) whose children lie 16 or 20 entries on.
TEST(CircleTrees, AParentsChildrenLieAsManyEntriesOnAsItsLowFiveBitsSay) {
    ContactCircle a[64] = {};
    a[0] = {0, 0, 0, Parent(101, 16)};
    a[16] = {0, 0, 0, Leaf(40)};
    ContactCircle b[64] = {};
    b[0] = {50, 0, 0, Parent(101, 20)};
    b[20] = {50, 0, 0, Leaf(40)};
    const ContactCircle leafA[2] = {{0, 0, 0, Leaf(40)}, {}};
    const ContactCircle leafB[2] = {{50, 0, 0, Leaf(40)}, {}};

    EXPECT_EQ(CountTrees(&a[0], leafB), 1) << "the tested car's parent";
    // e = 50^2 - 80^2 = -3900, k = -3900 x 1024 / 6400 = -624, push -(50 x -624 >> 12) = 8.
    EXPECT_EQ(Contact.Push.x, 8);
    EXPECT_EQ(Contact.Push.y, 0);
    EXPECT_EQ(CountTrees(&leafA[0], b), 1) << "the other car's parent";
    EXPECT_EQ(Contact.Push.x, 8);
    EXPECT_EQ(CountTrees(&a[0], b), 1) << "both";
    EXPECT_EQ(CountTrees(&leafA[0], leafB), 1);
}

// The radius of a pair is the sum of the two whole words >> 5, child offsets included: two
// parents of radius 100 with offsets 20 reach 201, not 200.
TEST(CircleTrees, APairsRadiusIsTheSumOfTheWholeWordsShiftedDown) {
    struct Case {
        int16_t apart;
        int32_t contacts;
    };
    const Case cases[] = {{200, 1}, {201, 1}, {202, 0}};
    for (const Case& c : cases) {
        ContactCircle a[32] = {};
        a[0] = {0, 0, 0, Parent(100, 20)};
        a[20] = {120, 0, 0, Leaf(40)};
        ContactCircle b[32] = {};
        b[0] = {c.apart, 0, 0, Parent(100, 20)};
        b[20] = {130, 0, 0, Leaf(40)};
        EXPECT_EQ(CountTrees(&a[0], b), c.contacts) << c.apart;
    }
    // Two leaves of radius 40: 80, the rim included.
    for (const int16_t apart : {int16_t{79}, int16_t{80}, int16_t{81}}) {
        const ContactCircle a[2] = {{0, 0, 0, Leaf(40)}, {}};
        const ContactCircle b[2] = {{0, apart, 0, Leaf(40)}, {}};
        EXPECT_EQ(CountTrees(&a[0], b), apart <= 80 ? 1 : 0) << apart;
    }
    // A leaf of the other car must lie within the pair radius of the tested car's parent too.
    ContactCircle a[32] = {};
    a[0] = {0, 0, 0, Parent(100, 20)};
    a[20] = {150, 0, 0, Leaf(40)};
    ContactCircle b[32] = {};
    b[0] = {100, 0, 0, Parent(100, 20)};
    b[20] = {141, 0, 0, Leaf(40)};  // 141 from a's centre: beyond (3220 + 1280) >> 5 = 140
    EXPECT_EQ(CountTrees(&a[0], b), 0);
    b[20].X = 140;
    EXPECT_EQ(CountTrees(&a[0], b), 1);
}

// Two held computer drivers pushed apart by their end points, 128 ahead of and behind each
// position along the heading: each touching pair of ends (within 256 on both axes and a distance
// below 256) adds its offset x k >> 12 with k = ((65536 - d^2) / 256) x 4096 / 257; the push is
// the sums / (2 x the pairs), taken off the car ahead and given to the car behind.
TEST(ComputerPush, TheEndPointsPushInBothAxes) {
    struct Case {
        int32_t ax, az, ah, bx, bz, bh;
        int32_t px, pz;  // the push; 0, 0 for none
    };
    const Case cases[] = {
        {0, 0, 1024, -200, 50, 1024, -15, 13},  // three pairs: (-200, 50), (56, 50), (-200, 50)
        {1000, 1000, 512, 900, 1100, 512, -12, 11},  // diagonal: ends at +-(90, -91)
        {0, 0, 0, 30, 200, 0, 8, 15},
        {0, 0, 1024, -200, -60, 3072, -14, -15},  // facing each other
        {0, 0, 0, 0, 300, 2048, 0, 21},           // tail to tail: one pair 44 apart
        {0, 0, 1024, -512, 0, 1024, 0, 0},        // ends exactly 256 apart: no touch
    };
    for (const Case& c : cases) {
        CarAI a{}, b{};
        for (CarAI* ai : {&a, &b}) {
            ai->Mode = AI_RACING;
            ai->Speed = 40;
        }
        a.X = c.ax;
        a.Z = c.az;
        a.Heading = static_cast<int16_t>(c.ah);
        b.X = c.bx;
        b.Z = c.bz;
        b.Heading = static_cast<int16_t>(c.bh);
        EXPECT_EQ(PushApartComputerCars(a, b), 0);
        EXPECT_EQ(a.X, c.ax - c.px) << c.bx << " " << c.bz;
        EXPECT_EQ(a.Z, c.az - c.pz) << c.bx << " " << c.bz;
        EXPECT_EQ(b.X, c.bx + c.px) << c.bx << " " << c.bz;
        EXPECT_EQ(b.Z, c.bz + c.pz) << c.bx << " " << c.bz;
    }
}

void Pose(CarBody& body, int32_t x, int32_t z, int32_t heading) {
    body = CarBody{};
    LevelRotation(heading, body.Rotation);
    body.Position = {x, z, 0};
}

// Two whole cars with the car tree: the contacts and the push summed over them, worked through
// the tree as the circles are laid out (the halves gate, then the leaves push).
TEST(CircleTrees, TwoCarsTouchByTheirTreesCircles) {
    struct Case {
        const char* how;
        int32_t headingB, dx, dz;
        int32_t count, pushX, pushZ;
    };
    const Case cases[] = {
        {"side by side, bodies deep in each other", 0, 160, 0, 10, 49, 3},
        {"side by side", 0, 200, 0, 8, 38, 3},
        {"side by side, wheels overlapping past each other", 0, 246, 0, 2, -2, 0},
        {"side by side, both wheel pairs", 0, 300, 0, 2, 16, 0},
        {"side by side, the front halves apart", 0, 301, 0, 1, 8, 0},
        {"side by side, the rear wheels only", 0, 310, 0, 1, 7, 0},
        {"side by side, the rear halves' last reach", 0, 320, 0, 1, 5, 0},
        {"side by side, the halves apart", 0, 321, 0, 0, 0, 0},
        {"nose to nose", 2048, 0, 300, 9, 0, 33},
        {"nose to nose, far", 2048, 0, 499, 5, 0, 34},
        {"nose to nose, the gate's edge", 2048, 0, 500, 5, 0, 32},
        {"nose to tail", 0, 0, 300, 8, 0, 30},
        {"nose to tail, apart", 0, 0, 350, 7, 0, 13},
        {"nose to tail, far", 0, 0, 430, 5, 0, 42},
        {"across the nose", 1024, 0, 200, 12, 4, 12},
        {"across, further", 1024, 0, 300, 9, 1, 47},
        {"across, at the edge", 1024, 0, 400, 1, 0, 1},
    };
    for (const Case& c : cases) {
        CarBody bodies[2];
        Pose(bodies[0], 4000, 6000, 0);
        Pose(bodies[1], 4000 + c.dx, 6000 + c.dz, c.headingB);
        Contact.Push = {0, 0, 0};
        Contact.Count = 0;
        CollideCarWithCars(bodies[0], &bodies[0], 2, static_cast<int32_t>(sizeof(CarBody)),
                           nullptr);
        EXPECT_EQ(Contact.Count, c.count) << c.how;
        if (c.count == 0) continue;
        EXPECT_EQ(Contact.Push.x, c.pushX) << c.how;
        EXPECT_EQ(Contact.Push.y, c.pushZ) << c.how;
        EXPECT_EQ(Contact.BodyB, &bodies[1]) << c.how;
        EXPECT_EQ(Contact.Index, 1) << c.how;
    }
}

// The response to a push P reported for car 0 (tested) against car 1.
class ContactMoves : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::PlaceTestCar(1, 1, 1, 0);
        testing_support::PlaceTestCar(0, 1, 1, 0);
        GameVars.NumCars = 2;
        GameVars.Damage = 0;
        GameVars.Circuit = 0;
        Cars[1].Body.Position.x = Cars[0].Body.Position.x + 260;
        for (int32_t i = 0; i < 2; ++i) {
            CarAIs[i] = CarAI{};
            CarAIs[i].Mode = AI_FREE;
            CarAIs[i].Speed = 40;
            Cars[i].Countdown = 0;
            Cars[i].Controller = i == 0 ? 0 : -1;
            Cars[i].Body.Speed = 30;  // rolling: the kinematic step takes the whole move
        }
        CrashSoundPause = 0;
        Record = &record;
    }
    void TearDown() override { Record = nullptr; }
    static void Report(int32_t px, int32_t pz) {
        CurrentCar = 0;
        Contact.BodyA = &Cars[0].Body;
        Contact.BodyB = &Cars[1].Body;
        Contact.Index = 1;
        Contact.Push = {px, pz, 0};
        Contact.Count = 1;
        CarContactCallback();
    }
    // Both cars held, each by a driver standing where its body is.
    static void HoldBothWhereTheyStand() {
        for (int32_t i = 0; i < 2; ++i) {
            CarAIs[i].Mode = AI_RACING;
            CarAIs[i].X = Cars[i].Body.Position.x;
            CarAIs[i].Z = Cars[i].Body.Position.y;
        }
    }
    testing_support::InstalledTrack track{testing_support::FlatRoad(false)};
    static inline GameRecord record{};
};

// Both free: each moves half the push (rounded towards zero) away from the other. One held: the
// free one moves the whole push and the held one goes back to its driver. Both held: neither.
TEST_F(ContactMoves, FreeCarsTakeThePushAndHeldCarsStayWithTheirDrivers) {
    struct Case {
        const char* what;
        uint8_t modeA, modeB;
        int32_t ax, az, bx, bz;  // moves of the two bodies
    };
    const Case cases[] = {
        {"both free: half each", AI_FREE, AI_FREE, -20, 12, 20, -12},
        {"the tested car held", AI_RACING, AI_FREE, 7, -9, 41, -25},
        {"the other car held", AI_FREE, AI_RACING, -41, 25, 5, 3},
        {"both held", AI_RACING, AI_RACING, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CarBody& a = Cars[0].Body;
        CarBody& b = Cars[1].Body;
        const LongVector a0 = a.Position, b0 = b.Position;
        CarAIs[0].Mode = c.modeA;
        CarAIs[1].Mode = c.modeB;
        // A held car's driver is where the case puts its body.
        CarAIs[0].X = c.modeA ? a0.x + 7 : 0;
        CarAIs[0].Z = c.modeA ? a0.y - 9 : 0;
        CarAIs[1].X = c.modeB ? b0.x + 5 : 0;
        CarAIs[1].Z = c.modeB ? b0.y + 3 : 0;
        if (c.modeA && c.modeB) {
            CarAIs[0].X = a0.x;
            CarAIs[0].Z = a0.y;
            CarAIs[1].X = b0.x;
            CarAIs[1].Z = b0.y;
        }
        Report(41, -25);
        EXPECT_EQ(a.Position.x - a0.x, c.ax);
        EXPECT_EQ(a.Position.y - a0.y, c.az);
        EXPECT_EQ(b.Position.x - b0.x, c.bx);
        EXPECT_EQ(b.Position.y - b0.y, c.bz);
        if (!c.modeA) {
            EXPECT_EQ(CarAIs[0].X, a.Position.x) << "a free car's driver follows its body";
            EXPECT_EQ(CarAIs[0].Z, a.Position.y);
        }
        if (!c.modeB) {
            EXPECT_EQ(CarAIs[1].X, b.Position.x);
            EXPECT_EQ(CarAIs[1].Z, b.Position.y);
        }
        EXPECT_EQ(a.Position.z, a0.z) << "heights kept";
        EXPECT_EQ(b.Position.z, b0.z);
    }
}

// Both bodies take the mean velocity (halves rounded towards zero) and each its speed along its
// own forward axis; a driver slower than 10 either way takes its body's speed. Both cars are held
// here, so that no move's kinematic step touches the vertical velocities first.
TEST_F(ContactMoves, BothCarsShareTheMeanVelocity) {
    CarBody& a = Cars[0].Body;
    CarBody& b = Cars[1].Body;
    HoldBothWhereTheyStand();
    LevelRotation(0, a.Rotation);     // forward +z
    LevelRotation(1024, b.Rotation);  // forward +x
    a.Velocity = {10, 21, 3};
    a.Velocity64 = {10 << 6, 21 << 6, 3 << 6};
    b.Velocity = {-3, 4, -6};
    b.Velocity64 = {-3 << 6, 4 << 6, -6 << 6};
    CarAIs[0].Speed = 9;
    CarAIs[1].Speed = 10;
    Report(0, 0);
    for (const CarBody* body : {&a, &b}) {
        EXPECT_EQ(body->Velocity.x, 3);
        EXPECT_EQ(body->Velocity.y, 12);
        EXPECT_EQ(body->Velocity.z, -1);
        EXPECT_EQ(body->Velocity64.x, 3 << 6);
        EXPECT_EQ(body->Velocity64.y, 12 << 6);
    }
    EXPECT_EQ(a.Speed, 12) << "along +z";
    EXPECT_EQ(b.Speed, 3) << "along +x";
    EXPECT_EQ(CarAIs[0].Speed, 12) << "9 is below 10: the body's speed";
    EXPECT_EQ(CarAIs[0].SpeedFine, 12 << 6);
    EXPECT_EQ(CarAIs[1].Speed, 10) << "10 is not below 10: kept";
}

// The other way: a driver at -9 takes its body's speed; one at -10 keeps it, and as a held car
// going backwards it is then stopped, its fine speed too.
TEST_F(ContactMoves, ADriverAtMinus9TakesItsBodysSpeedAndOneAtMinus10Stops) {
    CarBody& a = Cars[0].Body;
    CarBody& b = Cars[1].Body;
    HoldBothWhereTheyStand();
    LevelRotation(0, a.Rotation);  // forward +z
    LevelRotation(0, b.Rotation);
    a.Velocity = {0, 21, 0};
    a.Velocity64 = {0, 21 << 6, 0};
    b.Velocity = {0, 4, 0};
    b.Velocity64 = {0, 4 << 6, 0};
    CarAIs[0].Speed = -9;
    CarAIs[1].Speed = -10;
    CarAIs[1].SpeedFine = 0xFD80;  // -10 << 6 in 16 bits
    Report(0, 0);
    EXPECT_EQ(CarAIs[0].Speed, 12) << "the mean 12 along +z";
    EXPECT_EQ(CarAIs[0].SpeedFine, 12 << 6);
    EXPECT_EQ(CarAIs[1].Speed, 0);
    EXPECT_EQ(CarAIs[1].SpeedFine, 0);
}

// A held car standing in its pit box is stopped when it is hit, and both cars keep the heights
// they had before the blow; a held car further up the pit lane is fitted to its nodes and the
// free car that hit it stands on the ground.
TEST_F(ContactMoves, ACarStandingInItsPitBoxStopsAndBothCarsKeepTheirHeights) {
    const struct {
        const char* what;
        uint8_t pitState;
        int16_t speed;
        int32_t yA, yB;
    } cases[] = {
        {"standing in the box", PIT_STANDING, 0, -30, -20},
        {"driving in along the pit lane", PIT_LANE_IN, 30, 0, -500},
    };
    for (const auto& c : cases) {
        SetUp();
        CarBody& a = Cars[0].Body;
        CarBody& b = Cars[1].Body;
        a.Position.z = -30;
        b.Position.z = -20;
        LineNode node{};
        node.X = b.Position.x;
        node.Z = b.Position.y;
        node.Y = -500;
        node.Pitch = 128;
        CarAI& held = CarAIs[1];
        held.Mode = AI_RACING;
        held.PitState = c.pitState;
        held.Node = held.PrevNode = &node;
        held.X = b.Position.x;
        held.Z = b.Position.y;
        held.Speed = 30;
        held.SpeedFine = 30 << 6;
        Report(41, -25);
        EXPECT_EQ(held.Speed, c.speed) << c.what;
        EXPECT_EQ(held.SpeedFine, c.speed << 6) << c.what;
        EXPECT_EQ(a.Position.z, c.yA) << c.what;
        EXPECT_EQ(b.Position.z, c.yB) << c.what;
        held.Node = held.PrevNode = nullptr;
    }
}

}  // namespace
