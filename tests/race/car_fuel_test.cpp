// The stepped car: movement scaled by catch-up skill and fuel weight, fuel burnt, running dry in
// one- and two-player games, and the hold of a car at rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "tests/support/car.h"

namespace {

using testing_support::FlatRoad;
using testing_support::PlaceTestCar;

constexpr int32_t FULL = 50 * 65536;

struct FuelFixture : testing::Test {
    testing_support::InstalledTrack track{FlatRoad(false)};
    // Car `index` rolling at 100 a step along +z.
    CarBody& Rolling(int32_t index, int32_t fuel) {
        CarBody& body = PlaceTestCar(index, 1, 0, 0);
        body.Velocity64 = {0, 100 * 64, 0};
        Cars[index].Fuel = fuel;
        return body;
    }
    void SetUp() override {
        CatchUpFlag = 0;
        for (CarAI& ai : CarAIs) ai.Skill = 4096;
        PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
        PlayerRaceRecords[0].Racing = PlayerRaceRecords[1].Racing = 1;
    }
    void TearDown() override { CatchUpFlag = 0; }
};

TEST_F(FuelFixture, MovementIsScaledBySkillAndFuelWeight) {
    struct Case {
        const char* what;
        uint32_t catchUp;
        int32_t skill;
        uint16_t fuelLoad;
        int32_t fuel;
        int32_t factor;
    };
    const Case cases[] = {
        {"fuel not counted", 0, 4096, 0, FULL, 4096},
        {"a full tank", 0, 4096, 1, FULL, 4096 - 122},
        {"catch-up at 90 %", 1, 3686, 0, FULL, 3686},
        {"both", 1, 3686, 1, FULL, 3686 * (4096 - 122) / 4096},
    };
    for (const Case& c : cases) {
        CatchUpFlag = c.catchUp;
        CarAIs[0].Skill = static_cast<int16_t>(c.skill);
        CarBody& body = Rolling(0, c.fuel);
        GameVars.FuelLoad = c.fuelLoad;
        GameVars.RaceDistance = 100000;
        GameVars.Session = SESSION_RACE;
        // The same car stepped by the physics alone gives the full move.
        CarBody free = body;
        CarPhysicsStep(free, 0, 4096, 0);
        EXPECT_EQ(MovementFactor(Cars[0], 0), c.factor) << c.what;
        const LongVector start = body.Position;
        StepCarWithFuel(0, body, 0, 4096, 0);
        const int32_t full = free.Position.y - start.y;
        EXPECT_EQ(body.Position.y - start.y, full * c.factor / 4096) << c.what;
    }
}

TEST_F(FuelFixture, FuelBurnsByDistanceAndRaceLength) {
    struct Case {
        const char* what;
        uint16_t fuelLoad;
        int16_t session;
        uint32_t distance;
        int32_t speed;  // along the car, + forward
        bool burns;
    };
    const Case cases[] = {
        {"race", 1, SESSION_RACE, 100000, 100, true},
        {"practice: a quarter", 1, SESSION_PRACTICE, 100000, 100, true},
        {"fuel not counted", 0, SESSION_RACE, 100000, 100, false},
        {"reversing", 1, SESSION_RACE, 100000, -100, false},
        {"no race distance", 1, SESSION_RACE, 0, 100, false},
    };
    for (const Case& c : cases) {
        CarBody& body = Rolling(0, FULL);
        body.Velocity64 = {0, c.speed * 64, 0};
        GameVars.FuelLoad = c.fuelLoad;
        GameVars.Session = c.session;
        GameVars.RaceDistance = c.distance;
        StepCarWithFuel(0, body, 0, 4096, 0);
        const int32_t f = MovementFactor(Cars[0], 0);
        const int32_t used = std::abs((body.Speed * f) >> 12) * 24320;
        const int32_t divisor = c.session == SESSION_RACE ? 100000 : 400000;
        EXPECT_EQ(Cars[0].Fuel, c.burns ? FULL - used / divisor : FULL) << c.what;
        EXPECT_EQ(int{GameVars.RaceExit}, 0) << c.what;
    }
}

TEST_F(FuelFixture, TheSecondPlayerToRunDryEndsTheSession) {
    GameVars.Players = 2;
    GameVars.FuelLoad = 1;
    GameVars.Session = SESSION_RACE;
    GameVars.RaceDistance = 1000;
    GameVars.LocalPlayer = 0;
    FadeDelay = 0;
    for (int player = 0; player < 2; ++player) {
        SCOPED_TRACE(player);
        CarBody& body = Rolling(player, 1);
        Cars[player].Controller = static_cast<int16_t>(player);
        Cars[player].PlayerSlot = static_cast<int16_t>(player);
        GameVars.FuelLoad = 1;
        GameVars.Players = 2;
        GameVars.Session = SESSION_RACE;
        GameVars.RaceDistance = 1000;
        GameVars.LocalPlayer = 0;
        if (player == 1) {
            PlayerRaceRecords[0].Racing = 0;
            PlayerRaceRecords[0].Finished = 1;
        }
        StepCarWithFuel(player, body, 0, 4096, 0);
        EXPECT_EQ(Cars[player].Fuel, 0);
        EXPECT_EQ(Cars[player].FinishPosition, 255);
        EXPECT_EQ(PlayerRaceRecords[player].Racing, 0);
        EXPECT_EQ(PlayerRaceRecords[player].Finished, 1);
        EXPECT_EQ(int{GameVars.RaceExit}, player == 0 ? 0 : 7);
        EXPECT_EQ(int{GameVars.OutOfFuelTimer}, player == 0 ? 4000 : 0);  // the local player only
        EXPECT_EQ(FadeDelay, player == 0 ? 0 : 240);
    }
}

TEST_F(FuelFixture, OnePlayerRunningDryEndsAQualifyingSession) {
    CarBody& body = Rolling(0, 1);
    GameVars.Players = 1;
    GameVars.FuelLoad = 1;
    GameVars.Session = SESSION_QUALIFY;
    GameVars.RaceDistance = 1000;
    GameVars.ArcadeMode = 1;
    ShowHudMessage("", 0);
    StepCarWithFuel(0, body, 0, 4096, 0);
    const char* shown = HudMessage.Text;
    EXPECT_EQ(int{GameVars.RaceExit}, 5);
    EXPECT_EQ(int{GameVars.SoundFade}, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, "OUT OF FUEL");
    // An empty tank does not run dry again.
    GameVars.RaceExit = 0;
    StepCarWithFuel(0, body, 0, 4096, 0);
    EXPECT_EQ(int{GameVars.RaceExit}, 0);
}

TEST_F(FuelFixture, ACarAtRestIsHeldWhereItStands) {
    struct Case {
        const char* what;
        int32_t speed, throttle, brake;
        int32_t moved;  // the physics step's |vx| + |vz| + |vy|, where it matters
        bool held;
    };
    const Case cases[] = {
        {"at rest, brake held", 5, 0, 4096, -1, true},
        {"at rest, nothing pressed", 5, 0, 0, -1, true},
        {"at rest, throttle", 5, 4096, 0, -1, false},
        {"rolling", 100, 0, 0, -1, false},
        // The brake keeps the physics from parking the car, so the hold alone decides.
        {"braking, 14 a step after the step", 15, 0, 4096, 14, true},
        {"braking, 15 a step after the step", 16, 0, 4096, 15, false},
    };
    for (const Case& c : cases) {
        CarBody& body = Rolling(0, FULL);
        body.Velocity64 = {0, c.speed * 64, 0};
        body.Bump = -7;
        const CarBody before = body;
        if (c.moved >= 0) {
            CarBody probe = body;
            CarPhysicsStep(probe, 0, c.throttle, c.brake);
            ASSERT_EQ(std::abs(probe.Velocity.x) + std::abs(probe.Velocity.y) +
                          std::abs(probe.Velocity.z),
                      c.moved)
                << c.what;
            body = before;
        }
        StepCarWithFuel(0, body, 0, c.throttle, c.brake);
        EXPECT_EQ(body.Position.y == before.Position.y && body.Speed == 0 &&
                      body.Velocity64.y == 0 && body.Bump == -7,
                  c.held)
            << c.what;
    }
}

TEST_F(FuelFixture, TyreWearLowersTheRearGripForOneStepOnly) {
    CarBody& body = Rolling(0, FULL);
    CarHandling& h = Cars[0].Handling;
    const int32_t low = h.RearGripLow, high = h.RearGripHigh;
    body.RearSlipBias = 33;
    StepCarWithTyreGrip(0, body, 1000, 4096, 0, 0, 1);
    EXPECT_EQ(h.RearGripLow, low);
    EXPECT_EQ(h.RearGripHigh, high);
    EXPECT_EQ(body.RearSlipBias, 33);
    // A worn tyre (3072) grips less than a new one (4096): the rear limit of the step shows it.
    const int32_t worn = body.RearGripLimit;
    CarBody& again = Rolling(0, FULL);
    StepCarWithTyreGrip(0, again, 1000, 4096, 0, 819200, 1);
    EXPECT_LT(worn, again.RearGripLimit);
}

// The rear grip of the step is taken by e = 3072 + condition x 1024 / 819200 (3072 worn out,
// 4096 new), by 3096/4096 more for slicks in the wet and by 3900/4096 for wets in the dry. With a
// rear grip of 40960 the step's rear limit is 10 e x the rear share (1866) >> 12.
TEST_F(FuelFixture, TheTyresWearAndTypeSetTheRearGripOfTheStep) {
    struct Case {
        const char* what;
        int32_t condition, type;
        uint16_t weather;
        int32_t limit;
    };
    const Case cases[] = {
        {"worn-out slicks", 0, 1, 0, 30720 * 1866 >> 12},
        {"half-worn slicks", 409600, 1, 0, 35840 * 1866 >> 12},
        {"new slicks", 819200, 1, 0, 40960 * 1866 >> 12},
        {"new slicks in the wet", 819200, 1, 1, 30960 * 1866 >> 12},
        {"new wets in the wet", 819200, 2, 1, 40960 * 1866 >> 12},
        {"new wets in the dry", 819200, 2, 0, 39000 * 1866 >> 12},
    };
    for (const Case& c : cases) {
        CarBody& body = Rolling(0, FULL);
        GameVars.Weather = c.weather;
        CarHandling& h = Cars[0].Handling;
        ASSERT_EQ(h.RearShare, 1866);
        h.RearGripLow = h.RearGripHigh = 40960;
        StepCarWithTyreGrip(0, body, 0, 0, 0, c.condition, c.type);
        EXPECT_EQ(body.RearGripLimit, c.limit) << c.what;
        EXPECT_EQ(h.RearGripLow, 40960) << c.what;
    }
}

}  // namespace

// The pit-lane form: reversing against the pit exit is pushed back across the pit entry;
// otherwise the car is steered toward the driver record's node, which is kept.
struct PitLaneFixture : FuelFixture {
    SplitRegion savedEntry = PitEntryLine, savedExit = PitExitLine;
    LineNode node{};
    void SetUp() override {
        FuelFixture::SetUp();
        GameVars.FuelLoad = 0;
        SetupRegionQuad(PitExitLine, 0, 500, 0, -500);  // along -z: against a car heading +z
        SetupRegionQuad(PitEntryLine, -300, 2000, 300, 2000);
        CarAIs[0] = CarAI{};
        node.X = 400;  // off to the side of the car, along +z
        node.Z = 3000;
        node.DirZ = 4096;
        node.Heading = 2048;
        CarAIs[0].Node = &node;
        CarAIs[0].Heading = 2048;
    }
    void TearDown() override {
        PitEntryLine = savedEntry;
        PitExitLine = savedExit;
        FuelFixture::TearDown();
    }
};

TEST_F(PitLaneFixture, ReversingAgainstTheExitIsPushedBackAcrossTheEntry) {
    CarBody& body = PlaceTestCar(0, 1, 0, 0);
    // k = -1048576 / (-360000 >> 12) = 11915; the push is 1200 x k >> 12 = 3490 in Velocity64,
    // 54 a step forward, where reversing would have taken the car back.
    StepCarInPitLane(body, 0, -2000, 500, 0);
    EXPECT_EQ(body.Throttle, 0);
    EXPECT_GT(body.Position.y, 512 + 40);
    EXPECT_EQ(CarAIs[0].Node, &node);
}

TEST_F(PitLaneFixture, DrivingOnIsSteeredTowardTheNodeAndTheNodeIsKept) {
    CarBody& body = PlaceTestCar(0, 1, 0, 0);
    const int32_t correction = LineSteerCorrection(0);
    ASSERT_NE(correction, 0);
    StepCarInPitLane(body, 100, 1000, 0, 0);
    EXPECT_EQ(body.Steering, 100 + 2 * correction);
    EXPECT_EQ(body.Throttle, 1000);
    EXPECT_EQ(CarAIs[0].Node, &node);
    // Without a pit entry line to push across, a reversing car is steered as well.
    ClearRegion(PitEntryLine);
    StepCarInPitLane(body, 0, -2000, 0, 0);
    EXPECT_EQ(body.Throttle, -2000);
}

TEST_F(PitLaneFixture, ReversingSquareToTheExitIsNotPushed) {
    SetupRegionQuad(PitExitLine, 500, 0, -500, 0);  // along -x: square to a car heading +z
    CarBody& body = PlaceTestCar(0, 1, 0, 0);
    const int32_t correction = LineSteerCorrection(0);
    StepCarInPitLane(body, 0, -2000, 0, 0);
    EXPECT_EQ(body.Throttle, -2000) << "only an axis pointing against the exit is pushed";
    EXPECT_EQ(body.Steering, 2 * correction);
}

// Only a car backing up (throttle below 0) is pushed; one facing against the exit with the
// throttle released is steered like any other.
TEST_F(PitLaneFixture, CoastingAgainstTheExitIsSteeredNotPushed) {
    CarBody& body = PlaceTestCar(0, 1, 0, 0);
    const int32_t correction = LineSteerCorrection(0);
    ASSERT_NE(correction, 0);
    StepCarInPitLane(body, 0, 0, 500, 0);
    EXPECT_EQ(body.Steering, 2 * correction);
}

// The push across the entry line (-300, 2000) to (300, 2000): its across edge is (0, 1200) and
// k = -1048576 / (-360000 >> 12) = 11915, four times that inside the line's half marked -1
// (z from 1400 to 2000 here). Away from the line the push is 1200 x 11915 >> 12 = 3490 in the
// fine velocity; on the -1 half 1200 x 47660 >> 12 = 13962. Each pushed car ends its step as a
// twin given that velocity and stepped with nothing pressed.
TEST_F(PitLaneFixture, OnTheEntryLinesMinusOneHalfThePushIsFourTimes) {
    const struct {
        const char* where;
        int32_t row;  // the cell row: 0 is centred on z 512, 1 on z 1536
        int32_t push;
    } cases[] = {{"away from the entry line", 0, 3490}, {"on its -1 half", 1, 13962}};
    for (const auto& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, c.row, 0);
        StepCarInPitLane(body, 0, -2000, 500, 0);
        const CarBody pushed = body;
        CarBody& twin = PlaceTestCar(0, 1, c.row, 0);
        twin.Velocity64 = {0, c.push, 0};
        twin.Velocity = {0, c.push >> 6, 0};
        StepCarWithFuel(0, twin, 0, 0, 0);
        EXPECT_EQ(pushed.Velocity64.y, twin.Velocity64.y) << c.where;
        EXPECT_EQ(pushed.Position.y, twin.Position.y) << c.where;
        EXPECT_EQ(pushed.Position.x, twin.Position.x) << c.where;
    }
}

// The push sets the step's velocity as well as its fine copy, so a car whose velocity is handed
// over from the contact code (contact bit 2) goes on with the push too. Here the car faces +x,
// the exit runs along -x against it, and the entry line runs along -z at x 2000, far from the
// car: its across edge (1200, 0) gives 1200 x 11915 >> 12 = 3490 in the fine velocity, 54 a step.
TEST_F(PitLaneFixture, AHandedOverVelocityTakesThePushInBothItsCopies) {
    SetupRegionQuad(PitExitLine, 500, 0, -500, 0);
    SetupRegionQuad(PitEntryLine, 2000, 300, 2000, -300);
    CarBody& body = PlaceTestCar(0, 1, 0, 1024);
    const int32_t startX = body.Position.x;
    body.ContactFlags = 4;
    StepCarInPitLane(body, 0, -2000, 0, 0);
    const CarBody pushed = body;
    EXPECT_GT(pushed.Position.x, startX + 40);

    // The same car handed 54 a step along x and stepped with nothing pressed.
    CarBody& twin = PlaceTestCar(0, 1, 0, 1024);
    twin.ContactFlags = 4;
    twin.Velocity = {54, 0, 0};
    StepCarWithFuel(0, twin, 0, 0, 0);
    EXPECT_EQ(pushed.Position.x, twin.Position.x);
    EXPECT_EQ(pushed.Position.y, twin.Position.y);
    EXPECT_EQ(pushed.Velocity64.x, twin.Velocity64.x);
    EXPECT_EQ(pushed.Speed, twin.Speed);
}
