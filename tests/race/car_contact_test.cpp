// Car-to-car contact: the computer cars' push-apart pass, the human test's gates and circle
// trees, the response and the effects of a blow.
#include "race/car_contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "tests/support/car.h"

namespace {

constexpr int32_t FORWARD_PLUS_X = 1024, FORWARD_MINUS_X = 3072, FORWARD_PLUS_Z = 0,
                  FORWARD_MINUS_Z = 2048;

void Pose(CarBody& body, int32_t x, int32_t z, int32_t y, int32_t heading) {
    body = CarBody{};
    LevelRotation(heading, body.Rotation);
    body.Position = {x, z, y};
}

// Two computer cars one behind the other on heading 0 (moving towards -z), 200 apart: their end
// points give pushes of 77, -53 and 77 along z over three touching pairs, 16 each way.
class ComputerPass : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            Cars[i].Controller = -1;
            CarAIs[i] = CarAI{};
            CarAIs[i].CarIndex = static_cast<uint8_t>(i);
        }
        Place(0, 0, 0, 1000, AI_RACING, 40);
        Place(1, 0, 200, 800, AI_RACING, 40);
        Place(2, 0, 5000, 200, AI_RACING, 40);  // far behind: the scans stop at it
        TrackOrder[1] = &CarAIs[0];
        TrackOrder[2] = &CarAIs[1];
        TrackOrder[3] = &CarAIs[2];
        RunningOrderCount = 3;
    }
    static void Place(int32_t i, int32_t x, int32_t z, int32_t distance, uint8_t mode,
                      int16_t speed) {
        CarAI& ai = CarAIs[i];
        ai.X = x;
        ai.Z = z;
        ai.Heading = 0;
        ai.Distance = distance;
        ai.Mode = mode;
        ai.Speed = speed;
        ai.SpeedFine = static_cast<uint16_t>(speed << 6);
    }
    CarAI& ahead = CarAIs[0];
    CarAI& behind = CarAIs[1];
};

TEST_F(ComputerPass, BothHeldCarsMoveApartByThePushAndOnlyOneMovesOtherwise) {
    struct Case {
        uint8_t aheadMode, behindMode;
        uint8_t behindRetired;
        int32_t aheadZ, behindZ;
    };
    const Case cases[] = {
        {AI_RACING, AI_RACING, 0, -16, 216},
        {AI_RACING, AI_FREE, 0, -32, 200},   // the car in front is held: it moves by twice
        {AI_RACING, AI_RACING, 2, -32, 200},  // the car behind is out of the race
        {AI_FREE, AI_RACING, 0, 0, 232},      // the car in front is free: the one behind moves
    };
    for (const Case& c : cases) {
        SetUp();
        ahead.Mode = c.aheadMode;
        behind.Mode = c.behindMode;
        behind.Retired = c.behindRetired;
        ContactComputerCars(3);
        EXPECT_EQ(ahead.Z, c.aheadZ) << int(c.aheadMode) << int(c.behindMode);
        EXPECT_EQ(behind.Z, c.behindZ) << int(c.aheadMode) << int(c.behindMode);
        EXPECT_EQ(ahead.X, 0);
        EXPECT_EQ(behind.X, 0);
    }
}

TEST_F(ComputerPass, TheFasterCarBehindTakesTheSpeedInFrontAndNoAcceleration) {
    behind.Speed = 90;
    behind.SpeedFine = 90 << 6;
    behind.Accel = 300;
    ahead.Speed = 50;
    ahead.SpeedFine = 50 << 6;
    ContactComputerCars(3);
    EXPECT_EQ(behind.Speed, 50);
    EXPECT_EQ(behind.SpeedFine, 50 << 6);
    EXPECT_EQ(behind.Accel, 0);
    EXPECT_EQ(ahead.Speed, 50);
}

TEST_F(ComputerPass, CarsUpTo256ApartAcrossTheTrackAreCompared) {
    struct Case {
        int32_t Lateral;
        bool Compared;
    };
    for (const Case c : {Case{256, true}, Case{-256, true}, Case{257, false}, Case{-257, false}}) {
        SetUp();
        behind.Speed = 90;
        behind.SpeedFine = 90 << 6;
        ahead.Speed = 50;
        ahead.SpeedFine = 50 << 6;
        ahead.Lateral = 100;
        behind.Lateral = 100 + c.Lateral;
        ContactComputerCars(3);
        EXPECT_EQ(behind.Speed, c.Compared ? 50 : 90) << c.Lateral;
    }
}

TEST_F(ComputerPass, CarsEitherSideOfTheStartLineAreNeverCompared) {
    ahead.Distance = 40000;  // just before the line, the lap being 40,100 long
    behind.Distance = 20;    // just after it
    ContactComputerCars(3);
    EXPECT_EQ(ahead.Z, 0);
    EXPECT_EQ(behind.Z, 200);
}

TEST_F(ComputerPass, OnlyTheCarFurtherAlongIsTestedForThePitLane) {
    behind.PitState = PIT_LANE_IN;
    ContactComputerCars(3);
    EXPECT_EQ(behind.Z, 216) << "the car behind in the pit lane is still pushed";
    SetUp();
    ahead.PitState = PIT_LANE_IN;
    ContactComputerCars(3);
    EXPECT_EQ(ahead.Z, 0);
    EXPECT_EQ(behind.Z, 200);
}

TEST_F(ComputerPass, HumanCarsAreSkippedWithoutEndingTheScan) {
    Place(3, 0, 100, 900, AI_RACING, 40);  // a human car between the two
    Cars[3].Controller = 0;
    TrackOrder[1] = &CarAIs[0];
    TrackOrder[2] = &CarAIs[3];
    TrackOrder[3] = &CarAIs[1];
    TrackOrder[4] = &CarAIs[2];
    RunningOrderCount = 4;
    ContactComputerCars(4);
    EXPECT_EQ(CarAIs[3].Z, 100);
    EXPECT_EQ(behind.Z, 216);
}

// The human test over an array of bodies: how many contacts it reports.
std::vector<int32_t> gReported;
void Report() {
    gReported.push_back(Contact.Index);
}

int32_t Contacts(CarBody (&bodies)[2]) {
    gReported.clear();
    CollideCarWithCars(bodies[0], &bodies[0], 2, static_cast<int32_t>(sizeof(CarBody)), Report);
    return static_cast<int32_t>(gReported.size());
}

TEST(HumanContact, TheGateTakesOffsetsOf500And256ButNot501Or257) {
    struct Case {
        int32_t dx, dz, dy;
        int32_t headingA, headingB;
        int32_t contacts;
    };
    // Nose to nose along x or z, the noses' circles meeting at 500 apart.
    const Case cases[] = {
        {500, 0, 0, FORWARD_PLUS_X, FORWARD_MINUS_X, 1},
        {501, 0, 0, FORWARD_PLUS_X, FORWARD_MINUS_X, 0},
        {0, 500, 0, FORWARD_PLUS_Z, FORWARD_MINUS_Z, 1},
        {0, -501, 0, FORWARD_MINUS_Z, FORWARD_PLUS_Z, 0},
        {0, 300, 256, FORWARD_PLUS_Z, FORWARD_MINUS_Z, 1},
        {0, 300, -257, FORWARD_PLUS_Z, FORWARD_MINUS_Z, 0},
        {0, 0, 0, FORWARD_PLUS_Z, FORWARD_PLUS_Z, 1},
    };
    for (const Case& c : cases) {
        CarBody bodies[2];
        Pose(bodies[0], 5000, 7000, 100, c.headingA);
        Pose(bodies[1], 5000 + c.dx, 7000 + c.dz, 100 + c.dy, c.headingB);
        EXPECT_EQ(Contacts(bodies), c.contacts) << c.dx << " " << c.dz << " " << c.dy;
        if (c.contacts == 1) {
            EXPECT_EQ(gReported[0], 1);
            EXPECT_EQ(Contact.BodyB, &bodies[1]);
            EXPECT_GT(Contact.Count, 0);
        }
    }
}

TEST(HumanContact, ThePushPointsFromTheTestedCarTowardsTheOther) {
    CarBody bodies[2];
    Pose(bodies[0], 0, 0, 0, FORWARD_PLUS_X);
    Pose(bodies[1], 0, 300, 0, FORWARD_PLUS_X);  // side by side, the wheels just touching
    ASSERT_EQ(Contacts(bodies), 1);
    EXPECT_GT(Contact.Push.y, 0);
    EXPECT_EQ(Contact.Push.z, 0);
    Pose(bodies[1], 0, 900, 0, FORWARD_PLUS_X);  // inside no gate
    EXPECT_EQ(Contacts(bodies), 0);
}

TEST(HumanContact, ACirclePushIsAQuarterOfTheOffsetAtTheCentreAndNoneAtTheRim) {
    const ContactCircle c = {0, 0, 0, 40 << 5};
    LongVector push = {0, 0, 0};
    EXPECT_EQ(CirclePush(c, {0, 0, 0, 40 << 5}, 80, push), 1);
    EXPECT_EQ(push.x, 0);
    EXPECT_EQ(CirclePush(c, {40, 0, 0, 40 << 5}, 80, push), 1);  // e = 1600 - 6400
    EXPECT_EQ(push.x, -((40 * ((-4800 * 1024) / 6400)) >> 12));
    push = {0, 0, 0};
    EXPECT_EQ(CirclePush(c, {80, 0, 0, 40 << 5}, 80, push), 1);  // on the rim: no push
    EXPECT_EQ(push.x, 0);
    EXPECT_EQ(CirclePush(c, {81, 0, 0, 40 << 5}, 80, push), 0);
}

// Two free human-like cars on the flat road for the response and the effects.
class ContactResponse : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::PlaceTestCar(1, 1, 1, 0);
        testing_support::PlaceTestCar(0, 1, 1, 0);
        Cars[1].Controller = -1;
        GameVars.NumCars = 2;
        GameVars.Damage = 1;
        GameVars.Circuit = 0;
        for (int32_t i = 0; i < 2; ++i) {
            CarAIs[i] = CarAI{};
            CarAIs[i].Mode = AI_FREE;
            Cars[i].TyreCondition = 12 << 16;
        }
        CrashSoundPause = 0;
        Record = &record;
    }
    void TearDown() override { Record = nullptr; }
    testing_support::InstalledTrack track{testing_support::FlatRoad(false)};
    static inline GameRecord record{};
};

TEST_F(ContactResponse, TwoFreeCarsMoveApartByHalfThePushEachAndShareTheirMeanVelocity) {
    CarBody& a = Cars[0].Body;
    CarBody& b = Cars[1].Body;
    b.Position.x = a.Position.x + 260;  // side by side
    b.Position.y = a.Position.y;
    a.Speed = b.Speed = 30;  // rolling: a kinematic step takes the whole move
    a.Velocity = {0, 40, 0};
    a.Velocity64 = {0, 40 << 6, 0};
    b.Velocity = {-11, 20, 0};
    b.Velocity64 = {-11 << 6, 20 << 6, 0};
    CurrentCar = 0;
    gReported.clear();
    const int32_t ax = a.Position.x, bx = b.Position.x;
    CollideCarWithCars(a, &Cars[0].Body, 2, static_cast<int32_t>(sizeof(Car)), [] {
        gReported.push_back(Contact.Push.x);
        CarContactCallback();
    });
    ASSERT_EQ(gReported.size(), 1u);
    const int32_t push = gReported[0];
    ASSERT_GT(push, 0);
    EXPECT_EQ(a.Position.x, ax - push / 2);
    EXPECT_EQ(b.Position.x, bx + push / 2);
    for (const CarBody* body : {&a, &b}) {
        EXPECT_EQ(body->Velocity.x, -5);  // -11 / 2 rounded toward zero
        EXPECT_EQ(body->Velocity.y, 30);
        EXPECT_EQ(body->Velocity64.y, 30 << 6);
    }
    EXPECT_EQ(CarAIs[0].X, a.Position.x);
    EXPECT_EQ(CarAIs[1].X, b.Position.x);
    EXPECT_EQ(Cars[0].Countdown, 2);
    EXPECT_EQ(Cars[1].Countdown, 2);
    EXPECT_EQ(b.GripModel, 0);
}

// A held computer car standing nose to tail behind a free car takes the mean velocity of the
// blow along its own axis: pushed on it rolls off, pushed back it stays at rest, its fine speed
// as well as its speed (a negative speed kept in the 16-bit fine speed would come out huge and
// throw the car far along its line at its next step).
TEST_F(ContactResponse, AStandingHeldCarRollsOffWhenPushedOnAndStaysAtRestWhenPushedBack) {
    struct Case {
        int32_t velocity;  // of the free car in front, along both cars' axis
        int16_t speed;     // of the held car after the blow
    };
    const Case cases[] = {{12, 6}, {-12, 0}, {-2, 0}};
    for (const Case& c : cases) {
        SetUp();
        CarBody& a = Cars[0].Body;
        CarBody& b = Cars[1].Body;
        b.Position.x = a.Position.x;
        b.Position.y = a.Position.y - 450;
        CarAI& held = CarAIs[1];
        held.Mode = AI_RACING;
        held.X = b.Position.x;
        held.Z = b.Position.y;
        a.Velocity = {0, c.velocity, 0};
        a.Velocity64 = {0, c.velocity * 64, 0};
        b.Velocity = b.Velocity64 = {0, 0, 0};
        CurrentCar = 0;
        gReported.clear();
        CollideCarWithCars(a, &Cars[0].Body, 2, static_cast<int32_t>(sizeof(Car)), [] {
            gReported.push_back(Contact.Push.y);
            CarContactCallback();
        });
        ASSERT_EQ(gReported.size(), 1u) << c.velocity;
        EXPECT_EQ(held.Speed, c.speed) << c.velocity;
        EXPECT_EQ(held.SpeedFine, c.speed << 6) << c.velocity;
    }
}

// Puts car 1 at an offset from car 0 (which faces +z: lateral is -x) with a relative speed of 10.
void Blow(int32_t dx, int32_t dz) {
    Cars[1].Body.Position.x = Cars[0].Body.Position.x + dx;
    Cars[1].Body.Position.y = Cars[0].Body.Position.y + dz;
    Cars[0].Body.Velocity = {0, 10, 0};
    Cars[1].Body.Velocity = {0, 0, 0};
    CarContactEffects(0, 1);
}

TEST_F(ContactResponse, TheBearingOfTheOtherCarChoosesTheWingOrTheTyres) {
    struct Case {
        int32_t dx, dz;
        int16_t front, rear;
        int32_t tyreWear;
    };
    const Case cases[] = {
        {0, 300, 80, 0, 0},    // straight ahead: 8 x the relative speed 10
        {0, -300, 0, 80, 0},   // behind
        {300, 0, 0, 0, 10},    // beside: the tyres lose the relative speed
        {-300, 0, 0, 0, 10},
        // Aslant: 30 degrees off the nose is still ahead (under 400), 30 off the tail still
        // behind (1648 and up); the bearing takes the two offsets alike, each a quarter.
        {-173, 300, 80, 0, 0},
        {173, 300, 80, 0, 0},
        {-173, -300, 0, 80, 0},
        {173, -300, 0, 80, 0},
        // 40 degrees off the nose (455) or the tail (2503) is beside.
        {-252, 300, 0, 0, 10},
        {252, -300, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        Blow(c.dx, c.dz);
        EXPECT_EQ(Cars[0].FrontWingDamage, c.front) << c.dx << " " << c.dz;
        EXPECT_EQ(Cars[0].RearWingDamage, c.rear) << c.dx << " " << c.dz;
        EXPECT_EQ(Cars[0].TyreCondition, (12 << 16) - c.tyreWear);
        EXPECT_EQ(Cars[1].TyreCondition, 12 << 16) << "the other car's tyres are not worn";
    }
}

// Close cars with high counters are pushed far apart along the line between them; the blow
// still lands where the other car was. Ahead by 4 and across by 3 is straight ahead at the
// bearing's resolution; pushed 1,000 further along that line it would be beside.
TEST_F(ContactResponse, TheBearingIsTakenBeforeTheCountersPushTheCarsApart) {
    Cars[0].Countdown = Cars[1].Countdown = 4000;
    Blow(-3, 4);
    EXPECT_GT(Cars[1].Body.Position.y - Cars[0].Body.Position.y, 1000) << "pushed apart";
    EXPECT_EQ(Cars[0].FrontWingDamage, 80);
    EXPECT_EQ(Cars[0].TyreCondition, 12 << 16) << "no side blow";
}

// The atan of the bearing never lands on 3696 exactly, so the zones are tested by bearing.
TEST(ContactZones, TheBearingBoundariesAndTheAngle3696ThatLandsNowhere) {
    struct Case {
        int32_t bearing;
        ContactZone tested, other;
    };
    const Case cases[] = {
        {0, ZONE_FRONT, ZONE_FRONT},    {399, ZONE_FRONT, ZONE_FRONT},
        {400, ZONE_SIDE, ZONE_FRONT},   {1023, ZONE_SIDE, ZONE_FRONT},
        {1024, ZONE_SIDE, ZONE_REAR},   {1647, ZONE_SIDE, ZONE_REAR},
        {1648, ZONE_REAR, ZONE_REAR},   {2447, ZONE_REAR, ZONE_REAR},
        {2448, ZONE_SIDE, ZONE_REAR},   {3071, ZONE_SIDE, ZONE_REAR},
        {3072, ZONE_SIDE, ZONE_FRONT},  {3695, ZONE_SIDE, ZONE_FRONT},
        {3696, ZONE_NONE, ZONE_NONE},   {3697, ZONE_FRONT, ZONE_FRONT},
        {4095, ZONE_FRONT, ZONE_FRONT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestedCarZone(c.bearing), c.tested) << c.bearing;
        EXPECT_EQ(OtherCarZone(c.bearing), c.other) << c.bearing;
    }
}

TEST_F(ContactResponse, TheCountersPushTheCarsApartFromTheirFifthContactInARow) {
    Cars[1].Body.Position.x = Cars[0].Body.Position.x + 200;
    const int32_t apart0 = Cars[1].Body.Position.x - Cars[0].Body.Position.x;
    Cars[0].Countdown = 4;
    Cars[1].Countdown = 4;  // 12 after the blow: strength 0
    CarContactEffects(0, 1);
    EXPECT_EQ(Cars[1].Body.Position.x - Cars[0].Body.Position.x, apart0);
    Cars[0].Countdown = 7;
    Cars[1].Countdown = 7;  // 18: strength 1 each way
    CarContactEffects(0, 1);
    EXPECT_EQ(Cars[1].Body.Position.x - Cars[0].Body.Position.x, apart0 + 2);
    EXPECT_EQ(CarAIs[1].X, Cars[1].Body.Position.x);
}

// A held car in the race struck at a relative speed whose square passes 1000 gets a physics step
// of its own from the striking car's place on the track, nothing pressed: its fine velocity
// loses what the step does not keep, while its x and z stay where they were. (30, 10) apart
// squares to 1000 exactly; (30, 11) to 1021.
TEST_F(ContactResponse, AHardBlowGivesAHeldCarAPhysicsStepInPlace) {
    const struct {
        const char* what;
        uint8_t mode, retired;
        int32_t relativeZ;
        bool stepped;
    } cases[] = {
        {"held, 1021", AI_RACING, 0, 11, true},
        {"held, exactly 1000", AI_RACING, 0, 10, false},
        {"free, 1021", AI_FREE, 0, 11, false},
        {"held but retired, 1021", AI_RACING, 1, 11, false},
    };
    for (const auto& c : cases) {
        SetUp();
        CarBody& a = Cars[0].Body;
        CarBody& b = Cars[1].Body;
        b.Position.y = a.Position.y + 300;
        CarAIs[1].Mode = c.mode;
        CarAIs[1].Retired = c.retired;
        b.Velocity = {0, 100, 0};
        b.Velocity64 = {0, 6400, 0};
        a.Velocity = {30, 100 + c.relativeZ, 0};
        const int32_t x = b.Position.x, z = b.Position.y;
        CarContactEffects(0, 1);
        EXPECT_EQ(b.Velocity64.y != 6400, c.stepped) << c.what;
        EXPECT_EQ(b.Position.x, x) << c.what;
        EXPECT_EQ(b.Position.y, z) << c.what;
        EXPECT_EQ(b.GripModel, 0) << c.what;
    }
}

// Up to a sum of 10 the counters do nothing: the drivers' records keep their places. Past it
// (even at strength 0) each driver's record takes its body's place.
TEST_F(ContactResponse, CountersSummingTo10LeaveTheDriversWhereTheyAre) {
    for (const int32_t before : {3, 4}) {  // 10 and 12 after the blow
        SetUp();
        Cars[1].Body.Position.x = Cars[0].Body.Position.x + 200;
        for (int32_t i : {0, 1}) {
            Cars[i].Countdown = static_cast<uint16_t>(before);
            CarAIs[i].X = 77777;
            CarAIs[i].Z = -77777;
        }
        CarContactEffects(0, 1);
        const bool synced = before == 4;
        for (int32_t i : {0, 1}) {
            EXPECT_EQ(CarAIs[i].X, synced ? Cars[i].Body.Position.x : 77777) << before << " car " << i;
            EXPECT_EQ(CarAIs[i].Z, synced ? Cars[i].Body.Position.y : -77777) << before << " car " << i;
        }
    }
}

// The crash draws come alike whether or not a sound plays them.
std::vector<int32_t> gPitches;
TEST_F(ContactResponse, TheCrashDrawsDoNotDependOnTheSound) {
    auto run = [](bool sound) {
        ContactResponse::record.RandomSeed = 1234;
        CrashSoundHook = nullptr;
        if (sound) CrashSoundHook = [](int32_t, int32_t pitch) { gPitches.push_back(pitch); };
        CrashSoundPause = 0;
        for (int32_t k = 0; k < 10; ++k) Blow(0, 300);
        CrashSoundHook = nullptr;
        return GameRandom();
    };
    gPitches.clear();
    const uint16_t withSound = run(true);
    SetUp();
    const uint16_t without = run(false);
    EXPECT_EQ(withSound, without);
    ASSERT_EQ(gPitches.size(), 2u) << "one crash, then eight held back, then the next";
    for (int32_t pitch : gPitches) {
        EXPECT_GE(pitch, 207);
        EXPECT_LT(pitch, 303);
    }
}

TEST_F(ContactResponse, AboutOneCrashInFiveGetsTheBigRemarkAndTheRestTheSmallOne) {
    static std::vector<int32_t> remarks;
    remarks.clear();
    CommentaryEventHook = [](int32_t event, int32_t car, int32_t variant) {
        if (event == 0) {
            EXPECT_EQ(variant, 16);
        }
        if (event == 0 || event == 40) remarks.push_back(event);
        EXPECT_EQ(car, 1) << "the remark is about the other car";
        return 1;
    };
    record.RandomSeed = 777;
    constexpr int32_t CRASHES = 500;
    for (int32_t k = 0; k < CRASHES; ++k) Blow(0, 300);
    CommentaryEventHook = nullptr;
    ASSERT_EQ(remarks.size(), static_cast<size_t>(CRASHES)) << "one of the two for every crash";
    const auto big = std::count(remarks.begin(), remarks.end(), 0);
    EXPECT_GT(big, CRASHES / 5 - 40);
    EXPECT_LT(big, CRASHES / 5 + 40);
}

}  // namespace

namespace {

struct EndPushCase {
    int32_t Dx, Dz, Radius;
    int16_t SumX, SumZ;
    int32_t Touches;
};

}  // namespace

TEST(EndPush, ThePushIsFullAtNoDistanceAndFallsToNothingAtTheRadius) {
    const EndPushCase cases[] = {
        {0, 0, 256, 0, 0, 1},       // on top of each other: touching, but no direction
        {100, 0, 256, 84, 0, 1},    // (65536 - 10000) / 256 = 216, k = 216 x 4096 / 257 = 3442
        {0, -100, 256, 0, -85, 1},  // the other way: the shift rounds down
        {256, 0, 256, 0, 0, 0},     // at the radius: no longer touching
        {200, 200, 256, 0, 0, 0},   // inside the square but outside the circle
        {50, 0, 100, 37, 0, 1},     // any radius: (10000 - 2500) / 100 = 75, k = 3041
    };
    for (const EndPushCase& c : cases) {
        EndPushSum sum;
        const LongVector p = {1000, 2000, 0};
        const LongVector q = {1000 + c.Dx, 2000 + c.Dz, 0};
        EXPECT_EQ(AccumulateEndPush(p, q, c.Radius, sum), c.Touches) << c.Dx << " " << c.Dz;
        EXPECT_EQ(sum.X, c.SumX) << c.Dx << " " << c.Dz;
        EXPECT_EQ(sum.Z, c.SumZ) << c.Dx << " " << c.Dz;
        EXPECT_EQ(sum.Count, c.Touches);
    }
}

TEST(EndPush, EndPointsLieTheLengthAheadAndBehindAlongTheHeading) {
    CarAI ai{};
    ai.X = 500;
    ai.Z = 700;
    ai.Heading = 1024;  // along +x
    LongVector ends[2];
    CarEndPoints(ai, ends, 300);
    EXPECT_EQ(ends[0].x, 800);
    EXPECT_EQ(ends[0].y, 700);
    EXPECT_EQ(ends[1].x, 200);
    EXPECT_EQ(ends[1].y, 700);
}

TEST(CircleLists, ScalingKeepsTheRadiiAndTheChildLinks) {
    ContactCircle list[CAR_CIRCLE_COUNT];
    std::copy(CarCircleTree, CarCircleTree + CAR_CIRCLE_COUNT, list);
    ScaleCircleList(list, CAR_CIRCLE_COUNT, 2048);
    EXPECT_EQ(list[0].Z, 106);  // 213 / 2, rounded down
    EXPECT_EQ(list[1].Z, -70);
    EXPECT_EQ(list[3].X, 63);
    EXPECT_EQ(list[10].X, -63);
    for (int32_t i = 0; i < CAR_CIRCLE_COUNT; ++i) EXPECT_EQ(list[i].W, CarCircleTree[i].W);
}

// The circles come out as world x and z offsets with their radius word; the third word and
// anything past the count are left as they were.
TEST(CircleLists, TransformingTurnsTheGivenCountIntoWorldOffsetsAndNoMore) {
    FixedMatrix m{};
    LevelRotation(FORWARD_PLUS_Z, m.M);
    m.T = {1000, 2000, 30};
    SetMatrix(m);
    const ContactCircle untouched = {11, 22, 33, 44};
    ContactCircle out[5];
    std::fill(out, out + 5, untouched);
    TransformCircles(CarCircleTree + 3, out, 4);  // two front wheels, the nose and a body circle
    const struct {
        int16_t X, Y;
        uint16_t W;
    } expected[4] = {{874, 2213, 1280}, {1126, 2213, 1280}, {1000, 2250, 2240}, {1000, 2064, 2560}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].X, expected[i].X) << i;
        EXPECT_EQ(out[i].Y, expected[i].Y) << i;
        EXPECT_EQ(out[i].Z, 33) << i;
        EXPECT_EQ(out[i].W, expected[i].W) << i;
    }
    EXPECT_EQ(out[4].X, 11);
    EXPECT_EQ(out[4].Y, 22);
    EXPECT_EQ(out[4].Z, 33);
    EXPECT_EQ(out[4].W, 44);
}

TEST(CircleLists, TwoListsOnTopOfEachOtherTouchAndFarApartDoNot) {
    ContactCircle a[CAR_CIRCLE_COUNT], b[CAR_CIRCLE_COUNT];
    SetMatrix(FixedMatrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, 0}});
    TransformCircles(CarCircleTree, a, CAR_CIRCLE_COUNT);
    SetMatrix(FixedMatrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {100, 0, 0}});
    TransformCircles(CarCircleTree, b, CAR_CIRCLE_COUNT);
    Contact.Push = {7, 7, 7};
    CollideCircleLists(a, b);
    EXPECT_GT(Contact.Count, 0);
    EXPECT_GT(Contact.Push.x, 0);  // from the tested list towards the other

    SetMatrix(FixedMatrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {2000, 0, 0}});
    TransformCircles(CarCircleTree, b, CAR_CIRCLE_COUNT);
    CollideCircleLists(a, b);
    EXPECT_EQ(Contact.Count, 0);
    EXPECT_EQ(Contact.Push.x, 0);
    EXPECT_EQ(Contact.Push.y, 0);
}

TEST(CircleDebug, ACircleIsADiamondAboutTheScreenCentreAtAQuarterScale) {
    const ContactCircle circle = {400, -80, 0, 40 << 5};
    ScreenLineRecord lines[4];
    CircleDebugDiamond(circle, lines);
    // Centre (420, 220), reach 10: top, right, bottom, left and back to the top.
    const int32_t corners[5][2] = {{420, 210}, {430, 220}, {420, 230}, {410, 220}, {420, 210}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].X0, corners[i][0]);
        EXPECT_EQ(lines[i].Y0, corners[i][1]);
        EXPECT_EQ(lines[i].X1, corners[i + 1][0]);
        EXPECT_EQ(lines[i].Y1, corners[i + 1][1]);
    }
    DrawCircleDebug(circle);  // hands the lines on; nothing is drawn
}

namespace {

// The contact between bodies a and b, to be set 128 apart, with no blend of velocities.
void ContactBetween(CarBody& a, CarBody& b) {
    Contact.BodyA = &a;
    Contact.BodyB = &b;
    Contact.Separation = 128;
    Contact.SeparationSq = 16384;
    Contact.VelocityBlend = 0;
}

}  // namespace

TEST(ElasticResponse, ClosingCarsBounceApartAlongThePushAndPartingCarsKeepTheirSpeed) {
    CarBody a{}, b{};
    ContactBetween(a, b);

    // B 300 along +x from A, the push along +x: B moves out by 20, A back by 10.
    a.Position = {0, 0, 0};
    b.Position = {300, 0, 0};
    a.Velocity = {30, 5, 0};
    b.Velocity = {-10, 5, 0};
    Contact.Push = {10, 0, 0};
    ElasticContactResponse();
    EXPECT_EQ(a.Position.x, -10);
    EXPECT_EQ(b.Position.x, 320);
    EXPECT_EQ(a.Velocity.x, -10);  // the closing 40 along x turned round
    EXPECT_EQ(b.Velocity.x, 30);
    EXPECT_EQ(a.Velocity.y, 5);  // across the push nothing changes
    EXPECT_EQ(a.Velocity64.x, -640);

    // Already parting: the velocities stand.
    a.Velocity = {-10, 0, 0};
    b.Velocity = {10, 0, 0};
    ElasticContactResponse();
    EXPECT_EQ(a.Velocity.x, -10);
    EXPECT_EQ(b.Velocity.x, 10);

    // Closer than the separation: both go out from their midpoint to 128 apart.
    a.Position = {0, 0, 0};
    b.Position = {40, 0, 0};
    Contact.Push = {0, 0, 0};
    ElasticContactResponse();
    EXPECT_EQ(a.Position.x, 20 - 64);
    EXPECT_EQ(b.Position.x, 20 + 64);
    a.Position = {0, 0, 0};
    b.Position = {0, -40, 0};  // the same along z
    ElasticContactResponse();
    EXPECT_EQ(a.Position.y, -20 + 64);
    EXPECT_EQ(b.Position.y, -20 - 64);
    EXPECT_EQ(a.Position.x, 0);
    EXPECT_EQ(b.Position.x, 0);

    // With a blend factor the horizontal velocities meet half-way and the vertical ones halve.
    a.Velocity = {20, 0, 8};
    b.Velocity = {40, 0, 0};
    Contact.VelocityBlend = 2048;
    ElasticContactResponse();
    EXPECT_EQ(a.Velocity.x, 25);
    EXPECT_EQ(b.Velocity.x, 35);
    EXPECT_EQ(a.Velocity.z, 4);
}

// The same bounce with the push along z alone, or leaning: what closes along the push is turned
// round, what runs across it stays.
TEST(ElasticResponse, APushAlongZOrAslantBouncesTheCarsAlongIt) {
    CarBody a{}, b{};
    ContactBetween(a, b);
    const struct {
        const char* what;
        LongVector push, positionB, velocityA, velocityB;
        LongVector movedA, movedB, afterA, afterB;  // x and z
    } cases[] = {
        {"along +z", {0, 10, 0}, {0, 300, 0}, {7, 30, 0}, {7, -10, 0},
         {0, -10, 0}, {0, 320, 0}, {7, -10, 0}, {7, 30, 0}},
        {"along -z", {0, -10, 0}, {0, -300, 0}, {0, -24, 0}, {0, 16, 0},
         {0, 10, 0}, {0, -320, 0}, {0, 16, 0}, {0, -24, 0}},
        // The push (30, 40) points along (3/5, 4/5); A closes on B at 50 along it.
        {"aslant", {30, 40, 0}, {300, 400, 0}, {30, 40, 0}, {0, 0, 0},
         {-30, -40, 0}, {360, 480, 0}, {0, 0, 0}, {30, 40, 0}},
    };
    for (const auto& c : cases) {
        a.Position = {0, 0, 0};
        b.Position = c.positionB;
        a.Velocity = c.velocityA;
        b.Velocity = c.velocityB;
        Contact.Push = c.push;
        ElasticContactResponse();
        EXPECT_EQ(a.Position.x, c.movedA.x) << c.what;
        EXPECT_EQ(a.Position.y, c.movedA.y) << c.what;
        EXPECT_EQ(b.Position.x, c.movedB.x) << c.what;
        EXPECT_EQ(b.Position.y, c.movedB.y) << c.what;
        EXPECT_NEAR(a.Velocity.x, c.afterA.x, 1) << c.what;
        EXPECT_NEAR(a.Velocity.y, c.afterA.y, 1) << c.what;
        EXPECT_NEAR(b.Velocity.x, c.afterB.x, 1) << c.what;
        EXPECT_NEAR(b.Velocity.y, c.afterB.y, 1) << c.what;
        EXPECT_EQ(a.Velocity64.y, a.Velocity.y * 64) << c.what;
        EXPECT_EQ(b.Velocity64.y, b.Velocity.y * 64) << c.what;
    }
}

TEST_F(ComputerPass, TheOlderPassPushesCloseCarsApartByTheirDistance) {
    // Cars 0 and 1 are 200 apart in z: f = 2682880 / max(100, 40000 >> 8 = 156) = 17198,
    // push = ((200 x 17198) >> 12) / 64 = 13.
    CarAIs[1].Mode = AI_FREE;
    const int32_t z0 = CarAIs[0].Z, z1 = CarAIs[1].Z, z2 = CarAIs[2].Z;
    EXPECT_EQ(RepelComputerCars(3), 0);
    EXPECT_EQ(CarAIs[0].Z, z0 - 13);
    EXPECT_EQ(CarAIs[1].Z, z1 + 13);
    EXPECT_EQ(CarAIs[1].Mode, AI_RACING);  // a free car of the pair races again
    EXPECT_EQ(CarAIs[2].Z, z2);            // 600 behind along the lap: left alone

    // Two cars standing still push nobody.
    CarAIs[0].Speed = CarAIs[1].Speed = 0;
    RepelComputerCars(3);
    EXPECT_EQ(CarAIs[0].Z, z0 - 13);
}

// The older pass's push works along x as along z. Car 1 stands 200 from car 0 (f = 2682880 /
// 156 = 17197): along x, ((200 x f) >> 12) / 64 = 839 / 64 = 13, the other way -840 / 64 = -13
// (toward zero); 120 across and 160 along, 503 / 64 = 7 and 671 / 64 = 10.
TEST_F(ComputerPass, TheOlderPassPushesAlongBothAxes) {
    const struct {
        int32_t x, z, px, pz;
    } cases[] = {{200, 0, 13, 0}, {-200, 0, -13, 0}, {120, 160, 7, 10}};
    for (const auto& c : cases) {
        SetUp();
        Place(1, c.x, c.z, 800, AI_RACING, 40);
        RepelComputerCars(2);
        EXPECT_EQ(ahead.X, -c.px) << c.x << ", " << c.z;
        EXPECT_EQ(ahead.Z, -c.pz) << c.x << ", " << c.z;
        EXPECT_EQ(behind.X, c.x + c.px) << c.x << ", " << c.z;
        EXPECT_EQ(behind.Z, c.z + c.pz) << c.x << ", " << c.z;
    }
}

// The older pass takes a pair up to 512 apart along the lap and 256 across the track.
TEST_F(ComputerPass, TheOlderPassReachesUpTo512AlongAnd256Across) {
    const struct {
        int32_t along, across;
        bool pushed;
    } cases[] = {
        {-200, 256, true},  {-200, -256, true},  {-200, 257, false}, {-200, -257, false},
        {-512, 0, true},    {-513, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        behind.Distance = ahead.Distance + c.along;
        behind.Lateral = static_cast<int16_t>(c.across);
        const int32_t z0 = ahead.Z, z1 = behind.Z;
        RepelComputerCars(2);
        EXPECT_EQ(ahead.Z != z0, c.pushed) << c.along << " along, " << c.across << " across";
        EXPECT_EQ(behind.Z != z1, c.pushed) << c.along << " along, " << c.across << " across";
    }
}

TEST(HeadingTowards, TheDriverTurnsToThePointMovedOnByItsSpeed) {
    struct Case {
        int16_t Heading, Speed;
        int32_t X, Z;
        int16_t Expected;
    };
    const Case cases[] = {
        {0, 0, 0, -1000, 0},          // straight ahead towards -z
        {0, 0, 1000, 0, 1024},        // to the side, +x
        {0, 0, 0, 1000, 2048},        // behind
        {1024, 1000, 0, -1000, 512},  // (0, -1000) moved 1000 along +x: half-way round
    };
    for (const Case& c : cases) {
        CarAI ai{};
        ai.Heading = c.Heading;
        ai.Speed = c.Speed;
        HeadingTowardsMove(ai, c.X, c.Z);
        EXPECT_NEAR(ai.Heading, c.Expected, 1) << c.X << " " << c.Z;
    }
}
