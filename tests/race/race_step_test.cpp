// The race step: the per-step skill and its catch-up handicap, the finished car's slowing, the
// car samples and their cadence, the line speed cap after the start, and a computer car's wall.
#include "race/race_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/race_tasks.h"
#include "race/wing_damage.h"
#include "tests/support/car.h"
#include "tests/support/track.h"

namespace {

using testing_support::FlatRoad;
using testing_support::PlaceTestCar;

constexpr int16_t TOWARDS_PLUS_Z = 2048;  // a driver's heading along +z

class RaceStep : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(Cars, 0, sizeof Cars);
        std::memset(CarAIs, 0, sizeof CarAIs);
        record_ = GameRecord{};
        record_.Laps = 50;
        Record = &record_;
        RunningOrderCount = 0;
        SampleIndex = SampleCount = 0;
        ReplayFrame = 0;
        samples_.assign(CAR_SAMPLE_LIMIT, CarSample{});
        CarSamples = samples_.data();
        CatchUpFlag = 0;
        RaceClock = 0;
    }
    void TearDown() override {
        CarSamples = nullptr;
        CatchUpFlag = 0;
        Record = nullptr;
    }

    // Computer car i on the flat road, held by its driver, with the given skill and position.
    void ComputerCar(int32_t i, int32_t row) {
        PlaceTestCar(i, 1, row, 0);
        Car& car = Cars[i];
        car.Controller = -1;
        car.PlayerSlot = -1;
        car.Driver = static_cast<int16_t>(i);
        car.BaseSkill = 4096;
        CarAI& ai = CarAIs[i];
        ai = CarAI{};
        ai.Mode = AI_RACING;
        ai.Heading = TOWARDS_PLUS_Z;
        ai.X = car.Body.Position.x;
        ai.Z = car.Body.Position.y;
        ai.Position = static_cast<uint8_t>(i + 1);
    }

    // The race's values the tests share, set after the cars (placing a test car resets them).
    void Race(uint16_t cars) {
        GameVars.Record = &record_;
        GameVars.NumCars = cars;
        GameVars.StartTime = 7000;
        GameVars.ListenerCar = 0;
        GameVars.Circuit = 0;
    }

    // One car of a catch-up race: who drives it, where it stands on lap 1, the skill it ends with.
    struct CatchUpRow {
        int16_t controller, slot;
        uint8_t position;
        int32_t distance;
        int16_t skill;
    };
    // Three cars on lap 1 of a race of half the laps (k = 750, laps of 100,000) with the catch-up
    // on, each at its full skill before the step.
    void CatchUpRace(uint16_t players, const CatchUpRow (&rows)[3]) {
        LapLength = 100000;
        GameVars = GameVarsBlock{};
        GameVars.Record = &record_;
        GameVars.NumCars = 3;
        GameVars.Players = players;
        CatchUpFlag = 1;
        for (int32_t i = 0; i < 3; ++i) {
            Cars[i].Controller = rows[i].controller;
            Cars[i].PlayerSlot = rows[i].slot;
            Cars[i].BaseSkill = 4096;
            CarAIs[i].Position = rows[i].position;
            CarAIs[i].Laps = 1;
            CarAIs[i].Distance = rows[i].distance;
        }
    }

    GameRecord record_{};
    std::vector<CarSample> samples_;
};

TEST_F(RaceStep, WithoutCatchUpTheSkillIsTheBaseSkillEveryStep) {
    GameVars.NumCars = 3;
    const int32_t skills[3] = {4096, 3000, 2500};
    for (int32_t i = 0; i < 3; ++i) {
        Cars[i].BaseSkill = skills[i];
        CarAIs[i].Skill = 1;
        CarAIs[i].Position = static_cast<uint8_t>(3 - i);
    }
    ApplyCatchUp();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, skills[i]) << i;
}

TEST_F(RaceStep, TheCatchUpHoldsBackTheCarsAheadOfThePlayer) {
    // Player 1 last on lap 1; two computer cars ahead of him by 1280 + 6,400 and 1280 + 20,000.
    const CatchUpRow rows[3] = {
        {0, 0, 3, 10000, 4096},                  // the player: no gap to himself
        {-1, -1, 2, 10000 + 1280 + 6400, 3721},   // k 750: 4096 x (4096 - 375) / 4096
        {-1, -1, 1, 10000 + 1280 + 20000, 3446},  // k 650 and the limit 17,920: reduced by 650
    };
    CatchUpRace(1, rows);
    ApplyCatchUp();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, rows[i].skill) << i;
    // On lap 4 the handicap still holds; from lap 5 on it is off.
    for (int32_t i = 0; i < 3; ++i) CarAIs[i].Laps = 4;
    ApplyCatchUp();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, rows[i].skill) << i << " on lap 4";
    CarAIs[0].Laps = 5;
    for (int32_t i = 1; i < 3; ++i) CarAIs[i].Laps = 5;
    ApplyCatchUp();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, 4096) << i;
}

// A race length setting of 0 gives the computer cars the full reduction: k = 100 x 1500 / 100,
// taken whole by a car at the limit's gap, then 100 less and the limit 5120 wider for the next.
TEST_F(RaceStep, TheCatchUpOfARaceLengthOf0StartsFrom1500) {
    const CatchUpRow rows[3] = {
        {0, 0, 3, 10000, 4096},
        {-1, -1, 2, 10000 + 1280 + 12800, 2596},  // 4096 x (4096 - 1500) / 4096
        {-1, -1, 1, 10000 + 1280 + 17920, 2696},  // 4096 - 1400
    };
    CatchUpRace(1, rows);
    record_.Laps = 0;
    ApplyCatchUp();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, rows[i].skill) << i;
}

// With two players the catch-up measures from the one further back: here player 2, 5,000 behind
// player 1, so player 1 is held back too and the computer car ahead of both by more. Whichever
// car of the field player 2 drives, the first one included.
TEST_F(RaceStep, WithTwoPlayersTheCatchUpMeasuresFromThePlayerFurtherBack) {
    const CatchUpRow player1 = {0, 0, 2, 15000, 3951};  // 3,720 past the margin: 500 x 3720 / 12800
    const CatchUpRow player2 = {1, 1, 3, 10000, 4096};  // the reference
    const CatchUpRow ahead = {-1, -1, 1, 10000 + 1280 + 6400, 3864};  // 650 x 6400 / 17920
    const CatchUpRow fields[][3] = {{player1, player2, ahead}, {player2, player1, ahead}};
    for (const auto& rows : fields) {
        SCOPED_TRACE(rows[0].slot == 1 ? "player 2 in the first car" : "player 1 in the first car");
        CatchUpRace(2, rows);
        ApplyCatchUp();
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CarAIs[i].Skill, rows[i].skill) << i;
    }
}

TEST_F(RaceStep, AFinishedCarSlowsToTheFirstSkillAtOrBelow3000) {
    testing_support::InstalledTrack track(FlatRoad(false));
    ComputerCar(0, 1);
    Race(1);
    Cars[0].FinishPosition = 1;
    Cars[0].BaseSkill = 3010;
    const int32_t expected[5] = {3006, 3002, 2998, 2998, 2998};
    for (int32_t skill : expected) {
        UpdateRaceCars();
        EXPECT_EQ(Cars[0].BaseSkill, skill);
    }
}

// A running car's race distance grows by its body's speed each step once its lap lines have
// started counting it, and no more once it has a finishing position. The contact countdown
// falls by one a step while it is not 0.
TEST_F(RaceStep, TheRaceDistanceGrowsByTheBodysSpeedWhileTheCarRuns) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        const char* what;
        uint16_t lapLineState;
        uint8_t finish;
        uint16_t countdown;
        int32_t distance, countdownAfter;
    } cases[] = {
        {"running", 1, 0, 3, 1037, 2},
        {"before its first line", 0, 0, 1, 1000, 0},
        {"finished", 2, 3, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComputerCar(0, 1);
        Race(1);
        Cars[0].LapLineState = c.lapLineState;
        Cars[0].FinishPosition = c.finish;
        Cars[0].Countdown = c.countdown;
        Cars[0].Distance = 1000;
        Cars[0].Body.Speed = 37;
        UpdateRaceCars();
        EXPECT_EQ(Cars[0].Distance, c.distance);
        EXPECT_EQ(Cars[0].Countdown, c.countdownAfter);
    }
}

// The player arrow marks the car of the other player's driver, when the arrow is chosen and
// there is a second player; otherwise, and once cleared, no car.
TEST_F(RaceStep, ThePlayerArrowMarksTheOtherPlayersCar) {
    InitDriverRoster();
    DriverRoster[4].CarIndex = 11;
    DriverRoster[9].CarIndex = 17;
    struct Case {
        uint8_t arrow;
        int16_t driver0, driver1;
        uint16_t local, car;
    } cases[] = {
        {1, 4, 9, 0, 17}, {1, 4, 9, 1, 11},          {0, 4, 9, 0, NO_ARROW_CAR},
        {1, 4, -1, 0, NO_ARROW_CAR}, {1, 4, -1, 1, NO_ARROW_CAR},
    };
    for (const Case& c : cases) {
        GameVars = GameVarsBlock{};
        GameVars.PlayerArrow = c.arrow;
        GameVars.PlayerDriver[0] = c.driver0;
        GameVars.PlayerDriver[1] = c.driver1;
        GameVars.LocalPlayer = c.local;
        ArrowCar = 3;
        SetPlayerArrowCar();
        EXPECT_EQ(ArrowCar, c.car) << +c.arrow << " " << c.driver1 << " " << c.local;
        ClearPlayerArrowCar();
        EXPECT_EQ(ArrowCar, NO_ARROW_CAR);
    }
}

// The kinematic move is the physics' kinematic step with a velocity of (dx, dz) (and its fine
// copy), after which the body's own velocities are as they were.
TEST_F(RaceStep, AKinematicMoveKeepsTheBodysVelocity) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody& body = PlaceTestCar(0, 1, 1, 0);
    CarBody moved = body;
    moved.Velocity = {296, 407, 0};  // a unit less in x or more in z lands elsewhere
    moved.Velocity64 = {296 * 64, 407 * 64, 0};
    CarPhysicsStep(moved, 0, -1, 0);
    ASSERT_NE(moved.Position.x, body.Position.x);
    ASSERT_NE(moved.Position.y, body.Position.y);
    body.Velocity = {5, -7, 0};
    body.Velocity64 = {5 * 64 + 3, -7 * 64, 0};
    MoveBodyKinematic(body, 296, 407);
    EXPECT_EQ(body.Position.x, moved.Position.x);
    EXPECT_EQ(body.Position.y, moved.Position.y);
    EXPECT_EQ(body.Velocity.x, 5);
    EXPECT_EQ(body.Velocity.y, -7);
    EXPECT_EQ(body.Velocity64.x, 5 * 64 + 3);
    EXPECT_EQ(body.Velocity64.y, -7 * 64);
}

TEST_F(RaceStep, EachComputerCarIsSampledOnceInAsManyStepsAsThereAreCars) {
    testing_support::InstalledTrack track(FlatRoad(false));
    for (uint16_t cars : {uint16_t{2}, uint16_t{26}}) {
        SCOPED_TRACE(cars);
        for (int32_t i = 0; i < cars; ++i) ComputerCar(i, 1);
        Race(cars);
        SampleIndex = SampleCount = 0;
        ReplayFrame = 0;
        for (int32_t step = 0; step < 52; ++step) UpdateRaceCars();
        int32_t perCar[MAX_CARS] = {};
        for (uint32_t s = 0; s < SampleIndex; ++s) ++perCar[CarSamples[s].Car];
        for (int32_t i = 0; i < cars; ++i) EXPECT_EQ(perCar[i], 52 / cars) << i;
        EXPECT_EQ(SampleIndex, 52u);
        // The sample holds where the driver has put the car.
        const CarSample& first = CarSamples[0];
        EXPECT_EQ(first.Frame % cars, first.Car);
    }
}

TEST_F(RaceStep, SamplesPastTheBufferAreDroppedAndStillCounted) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody& body = PlaceTestCar(0, 1, 1, 0);
    body.Position = {0x123456, 0x00ABCDEF, -300};
    SampleIndex = CAR_SAMPLE_LIMIT - 2;
    std::memset(&CarSamples[CAR_SAMPLE_LIMIT - 2], 0, 2 * sizeof(CarSample));
    for (int32_t i = 0; i < 3; ++i) RecordCarSample(body, 5, 1000, 80, 3);
    EXPECT_EQ(SampleIndex, CAR_SAMPLE_LIMIT + 1);
    EXPECT_EQ(SampleCount, CAR_SAMPLE_LIMIT + 1);
    const CarSample& kept = CarSamples[CAR_SAMPLE_LIMIT - 2];
    EXPECT_EQ(kept.Car, 5);
    EXPECT_EQ(kept.XLow, 0x3456);
    EXPECT_EQ(kept.XHigh, 0x12);
    EXPECT_EQ(kept.ZLow, 0xCDEF);
    EXPECT_EQ(kept.ZHigh, 0xAB);
    EXPECT_EQ(kept.Speed, 10);
    EXPECT_EQ(kept.Y, -150);
    // The last slot is never written: the advanced index would reach the limit.
    EXPECT_EQ(CarSamples[CAR_SAMPLE_LIMIT - 1].Car, 0);
}

TEST_F(RaceStep, TheLineCapsTheSpeedOnlyAfterTheStart) {
    testing_support::InstalledTrack track(FlatRoad(false));
    ComputerCar(0, 1);
    Race(1);
    LineNode node{};
    node.Speed = 200;
    CarAIs[0].Node = &node;
    CarAIs[0].OnLine = 1;
    CarAIs[0].Speed = 500;
    for (uint32_t clock : {7000u, 7033u}) {
        SCOPED_TRACE(clock);
        RaceClock = clock;
        CarAIs[0].Speed = 500;
        Cars[0].BaseSkill = 2048;  // the cap at half the line's speed
        UpdateRaceCars();
        EXPECT_EQ(CarAIs[0].Speed, clock > 7000 ? 100 : 500);
    }
}

// Between its node and the next the cap goes from one node's speed to the other's with the car's
// fraction of the way, rounded toward zero.
TEST_F(RaceStep, TheCapRunsFromTheNodesSpeedToTheNextOnes) {
    testing_support::InstalledTrack track(FlatRoad(false));
    LineSection sections[2] = {};
    LineSection* savedSections = LineSections;
    const int32_t savedCount = FileSectionCount;
    LineSections = sections;
    FileSectionCount = 2;
    LineNode& node = sections[0].Lanes[1];
    LineNode& next = sections[1].Lanes[1];
    node.Next = LinkOf(&next);
    struct Case {
        int16_t s0, s1;
        uint32_t fraction;
        int32_t skill, cap;
    } cases[] = {
        {100, 4196, 0, 4096, 100},     {100, 4196, 2048, 4096, 2148},
        {100, 4196, 4095, 4096, 4195}, {100, 4196, 4095, 2048, 2097},
        {4196, 100, 4095, 4096, 101},  {3100, 100, 1, 4096, 3100},  // -3000 / 4096 is 0, not -1
    };
    for (const Case& c : cases) {
        ComputerCar(0, 1);
        Race(1);
        RaceClock = 7033;
        node.Speed = c.s0;
        next.Speed = c.s1;
        CarAIs[0].Node = &node;
        CarAIs[0].OnLine = 1;
        CarAIs[0].Speed = 30000;
        Cars[0].TrackPosition = (5u << 12) | c.fraction;
        Cars[0].BaseSkill = c.skill;
        UpdateRaceCars();
        EXPECT_EQ(CarAIs[0].Speed, c.cap) << c.s0 << ".." << c.s1 << " at " << c.fraction;
        EXPECT_EQ(CarAIs[0].SpeedFine, static_cast<uint16_t>(c.cap << 6)) << c.fraction;
    }
    LineSections = savedSections;
    FileSectionCount = savedCount;
}

TEST_F(RaceStep, AWallRetiresAComputerCarExceptOnTheWalledCircuit) {
    testing_support::InstalledTrack track(FlatRoad(true));
    for (int16_t circuit : {int16_t{0}, int16_t{4}}) {
        SCOPED_TRACE(circuit);
        ComputerCar(0, 3);
        Race(1);
        GameVars.Circuit = circuit;
        CarBody& body = Cars[0].Body;
        body.Position.y = 3600;
        LineNode node{};
        node.Heading = TOWARDS_PLUS_Z + 1024;
        CarAIs[0].Node = &node;
        CarAIs[0].X = body.Position.x;
        CarAIs[0].Z = 3700;  // the driver puts the car 100 on, into the wall at 4096
        FollowComputerLine(CarAIs[0], body);
        EXPECT_EQ(CarAIs[0].Z, body.Position.y);  // the driver takes the body's place
        if (circuit == 4) {
            EXPECT_EQ(CarAIs[0].Retired, 0);
            EXPECT_EQ(CarAIs[0].Mode, AI_REJOIN);
            EXPECT_EQ(CarAIs[0].Heading, TOWARDS_PLUS_Z + 32);  // 1/32 of the way to the line
        } else {
            EXPECT_EQ(CarAIs[0].Retired, 2);
            EXPECT_EQ(CarAIs[0].Mode, AI_FREE);
        }
        EXPECT_EQ(body.ContactFlags, CONTACT_TAKE_VELOCITY);
        EXPECT_EQ(body.Velocity.y, 0);
    }
}

// A computer car out of its driver's hands runs on a quarter of the grip. Its driver takes it
// back once it no longer skids, unless it is retired; otherwise its controls are let go.
TEST_F(RaceStep, AFreeComputerCarRunsOnAQuarterGripUntilItsDriverTakesItBack) {
    testing_support::InstalledTrack track(FlatRoad(false));
    struct Case {
        uint8_t retired;
        int16_t skid;
        bool takenBack;
    } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "retired " << int{c.retired} << " skid " << c.skid);
        ComputerCar(0, 1);
        Race(1);
        CarBody& body = Cars[0].Body;
        body.Grip = 4096;
        body.Skid = c.skid;
        body.Steering = 300;
        body.Throttle = 2000;
        body.RearLongSlip = 50;
        CarAIs[0].Mode = AI_FREE;
        CarAIs[0].Retired = c.retired;
        UpdateRaceCars();
        EXPECT_EQ(body.Grip, 1024);
        EXPECT_EQ(CarAIs[0].Mode, c.takenBack ? AI_REJOIN : AI_FREE);
        EXPECT_EQ(body.Steering, c.takenBack ? 300 : 0);
        EXPECT_EQ(body.Throttle, c.takenBack ? 2000 : 0);
        EXPECT_EQ(body.RearLongSlip, c.takenBack ? 50 : 0);
    }
}

TEST_F(RaceStep, TheDriverRecordFollowsTheBody) {
    testing_support::InstalledTrack track(FlatRoad(false));
    for (int16_t heading : {int16_t{0}, int16_t{1024}, int16_t{2048}, int16_t{3072}}) {
        SCOPED_TRACE(heading);
        ComputerCar(0, 1);
        CarAIs[0].Heading = heading;
        CarBody& body = Cars[0].Body;
        FollowPitDriver(CarAIs[0], body);
        CarAI copy{};
        body.Speed = 123;
        SyncCarAIFromBody(body, copy);
        EXPECT_EQ(copy.Heading, heading);
        EXPECT_EQ(copy.HeadingFine, static_cast<uint32_t>(heading) << 6);
        EXPECT_EQ(copy.Speed, 123);
        EXPECT_EQ(copy.X, body.Position.x);
        EXPECT_EQ(copy.Z, body.Position.y);
    }
}

// Player 1's racing car 0 with half a tank, its computer driver in the mode and pit state given
// and standing where the car's body is; an idle pad.
CarAI& HeldPlayerCar(const CarBody& body, uint8_t mode, uint8_t pitState) {
    PlayerRaceRecords[0] = PlayerRaceRecord{};
    PlayerRaceRecords[0].Racing = 1;
    Cars[0].Fuel = 50 << 16;
    CarAI& ai = CarAIs[0];
    ai = CarAI{};
    ai.Mode = mode;
    ai.PitState = pitState;
    ai.PitTimer = 10;
    ai.X = body.Position.x;
    ai.Z = body.Position.y;
    ai.Position = 1;
    CurrentPads[0] = IdlePadPacket();
    return ai;
}

// A human car its computer driver holds (in the pit lane, standing in its box) moves with the
// driver alone; its pad drives it only once the driver lets it go.
TEST_F(RaceStep, ThePadDrivesAHumanCarOnlyWhileItsDriverDoesNotHoldIt) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        uint8_t mode, pitState;
        bool padDrives;
    } cases[] = {{AI_FREE, PIT_NONE, true},
                 {AI_PIT_LANE, PIT_LANE_IN, false},
                 {AI_PIT_LANE, PIT_STANDING, false}};
    for (const auto& c : cases) {
        SetUp();
        CarBody& body = PlaceTestCar(0, 1, 1, 0);
        Race(1);
        GameVars.FuelLoad = 1;
        GameVars.RaceDistance = 1000;
        GameVars.Session = 2;
        Car& car = Cars[0];
        const CarAI& ai = HeldPlayerCar(body, c.mode, c.pitState);
        car.InPitLane = c.pitState != PIT_NONE ? 1 : 0;
        CurrentPads[0].Buttons = static_cast<uint16_t>(~PAD_FACE_DOWN);
        const int32_t fuel = car.Fuel;
        UpdateRaceCars();
        EXPECT_EQ(car.AccelHold, c.padDrives ? 1 : 0) << int{c.pitState};
        if (!c.padDrives) {
            EXPECT_EQ(body.Position.x, ai.X) << int{c.pitState};
            EXPECT_EQ(body.Position.y, ai.Z) << int{c.pitState};
            EXPECT_EQ(car.Fuel, fuel) << int{c.pitState};
        }
    }
}

// A player's car held by its driver in the pit lane moves at the driver's speed along the
// driver's heading; its velocity is its fine velocity over 64, and it has no vertical velocity.
TEST_F(RaceStep, AHeldPlayersCarMovesAtItsDriversSpeedAndHeading) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        int16_t heading;
        int32_t vx, vz;
    } cases[] = {{1024, 100, 0}, {2048, 0, 100}, {512, 70, -71}, {3072, -100, 0}};  // -(2896 x 100) >> 12
    for (const auto& c : cases) {
        SetUp();
        CarBody& body = PlaceTestCar(0, 1, 1, 0);
        Race(1);
        CarAI& ai = HeldPlayerCar(body, AI_PIT_LANE, PIT_LANE_IN);
        Cars[0].InPitLane = 1;
        ai.Heading = c.heading;
        ai.Speed = 100;
        body.Velocity.z = 33;
        body.Velocity64.z = 33 * 64;
        UpdateRaceCars();
        EXPECT_EQ(body.Velocity.x, c.vx) << c.heading;
        EXPECT_EQ(body.Velocity.y, c.vz) << c.heading;
        EXPECT_EQ(body.Velocity64.x, c.vx * 64) << c.heading;
        EXPECT_EQ(body.Velocity64.y, c.vz * 64) << c.heading;
        EXPECT_EQ(body.Velocity.z, 0) << c.heading;
        EXPECT_EQ(body.Velocity64.z, 0) << c.heading;
        EXPECT_EQ(body.Speed, 100) << c.heading;
    }
}

// The pit driver moves the body to its place; a wall on the way stops the car there, gives the
// driver the body's place and leaves the car to rejoin the line. The body then takes the
// driver's speed and heading.
TEST_F(RaceStep, APitDriverStoppedByAWallRejoinsFromWhereTheCarStands) {
    testing_support::InstalledTrack track(FlatRoad(true));
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "into the wall" : "in the open");
        ComputerCar(0, 3);
        Race(1);
        CarBody& body = Cars[0].Body;
        body.Position.y = wall ? 3600 : 3200;
        body.FrontWheelAngle = 1000;
        body.RearWheelAngle = 2000;
        CarAI& ai = CarAIs[0];
        ai.Mode = AI_PIT_LANE;
        ai.PitState = PIT_LANE_IN;
        ai.X = body.Position.x;
        ai.Z = body.Position.y + (wall ? 100 : 40);  // into the wall at 4096, or short of it
        ai.Heading = 1024;
        ai.Speed = 90;
        const int32_t decided = ai.Z;
        FollowPitDriver(ai, body);
        if (wall) {
            EXPECT_LT(ai.Z, decided);
            EXPECT_EQ(ai.Mode, AI_REJOIN);
        } else {
            EXPECT_EQ(ai.Z, decided);
            EXPECT_EQ(ai.Mode, AI_PIT_LANE);
        }
        EXPECT_EQ(ai.Retired, 0);
        EXPECT_EQ(body.Position.x, ai.X);
        EXPECT_EQ(body.Position.y, ai.Z);
        EXPECT_EQ(body.Speed, 90);
        EXPECT_EQ(body.Velocity.x, 90);
        EXPECT_EQ(body.Velocity.y, 0);
        EXPECT_EQ(body.Velocity64.x, 90 * 64);
        EXPECT_EQ(body.FrontWheelAngle, 1090);
        EXPECT_EQ(body.RearWheelAngle, 2090);
        EXPECT_EQ(body.ContactFlags, 0u);
    }
}

// A human car's sample carries its wing bits, the stop marker of the listener's car standing in
// its box, and its pit state from bit 6 on.
TEST_F(RaceStep, AHumanCarsSampleCarriesItsPitState) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        uint8_t mode, pitState, wings;
        uint16_t flags;
    } cases[] = {{AI_FREE, PIT_WANTED, 2, 0x42},
                 {AI_PIT_LANE, PIT_LANE_IN, 1, 0x81},
                 {AI_PIT_LANE, PIT_STANDING, 0, 0x120},
                 {AI_PIT_LANE, PIT_LANE_OUT, 3, 0x183}};
    for (const auto& c : cases) {
        SetUp();
        CarBody& body = PlaceTestCar(0, 1, 1, 0);
        Race(1);
        HeldPlayerCar(body, c.mode, c.pitState);
        Car& car = Cars[0];
        car.InPitLane = c.mode == AI_PIT_LANE ? 1 : 0;
        car.EventFlags = c.wings;
        PitStopMarker = 0;
        UpdateRaceCars();
        ASSERT_EQ(SampleIndex, 1u) << int{c.pitState};
        EXPECT_EQ(CarSamples[0].Flags, c.flags) << int{c.pitState};
    }
}

// Only the cars of the field take part in the step: a player's car left past it from an earlier
// session, standing where a car of this one drives, touches nothing.
TEST_F(RaceStep, ACarPastTheFieldTouchesNobody) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody after[2];
    for (int16_t controller : {int16_t{-1}, int16_t{0}}) {
        SetUp();
        PlaceTestCar(1, 1, 1, 0);
        Cars[1].Controller = controller;
        Cars[1].PlayerSlot = controller;
        const CarBody parked = Cars[1].Body;
        ComputerCar(0, 1);
        Race(1);
        CarAIs[0].Z += 40;  // the driver moves it on, through the parked car
        UpdateRaceCars();
        EXPECT_EQ(std::memcmp(&Cars[1].Body, &parked, sizeof parked), 0) << controller;
        after[controller + 1] = Cars[0].Body;
    }
    EXPECT_EQ(after[1].Position.x, after[0].Position.x);
    EXPECT_EQ(after[1].Position.y, after[0].Position.y);
    EXPECT_EQ(after[1].Velocity.x, after[0].Velocity.x);
    EXPECT_EQ(after[1].Velocity.y, after[0].Velocity.y);
    EXPECT_EQ(after[1].ContactFlags, after[0].ContactFlags);
}

// A player's car stopping in its box: its first step there starts the stop's clock, clears its
// time, puts the view on the listener's car and takes the race controls from the local player;
// the steps after keep the start and touch none of them.
TEST_F(RaceStep, TheFirstStepStandingInTheBoxStartsTheStopOnce) {
    testing_support::InstalledTrack track(FlatRoad(false));
    CarBody& body = PlaceTestCar(0, 1, 1, 0);
    Race(1);
    GameVars.LocalPlayer = 0;
    HeldPlayerCar(body, AI_PIT_LANE, PIT_STANDING);
    Car& car = Cars[0];
    car.Controller = 0;
    car.PlayerSlot = 0;
    car.InPitLane = 1;
    const struct {
        uint32_t clock, start, time;
        int32_t viewed;
        uint16_t controls;
    } steps[] = {{5000, 5000, 0, 0, 0}, {6000, 5000, 77, 3, 1}};
    for (const auto& step : steps) {
        RaceClock = step.clock;
        PitStopTimes[0] = 77;
        GameVars.ViewedCar = 3;
        RaceControlActive = 1;
        UpdateRaceCars();
        EXPECT_EQ(car.PitStopStart, step.start) << step.clock;
        EXPECT_EQ(PitStopTimes[0], step.time) << step.clock;
        EXPECT_EQ(GameVars.ViewedCar, step.viewed) << step.clock;
        EXPECT_EQ(RaceControlActive, step.controls) << step.clock;
    }
    RaceControlActive = 1;
    PitStopTimes[0] = 0;
}

// A race played back: the step runs under the replay's hooks, which hand each car its recorded
// flags; the replay mode and the hooks are put back afterwards.
class RaceStepPlayback : public RaceStep {
protected:
    void SetUp() override {
        savedMode_ = ReplayMode.load();
        Fresh();
    }
    // Every case starts from here: the step's state cleared and nothing thrown yet.
    void Fresh() {
        RaceStep::SetUp();
        ReplayMode = REPLAY_PLAYBACK;
        flags = 0;
        spawned = 0;
        ReadCarSampleHook = [](CarBody&, int32_t, uint32_t) { return flags; };
        InterpolateReplayCarHook = [](CarBody&, int32_t) { return flags; };
        SpawnTaskService = [](TaskHandler) -> void* {
            ++spawned;
            return nullptr;
        };
        CurrentCameraPreset = 1;
    }
    // A case of one computer car racing, from a fresh start in replay mode `mode`.
    void FreshComputerCarRace(uint16_t mode) {
        Fresh();
        ReplayMode = mode;
        ComputerCar(0, 1);
        Race(1);
    }
    void TearDown() override {
        ReplayMode = savedMode_;
        ReadCarSampleHook = nullptr;
        InterpolateReplayCarHook = nullptr;
        SpawnTaskService = nullptr;
        PitStopMarker = 0;
        RaceStep::TearDown();
    }
    static inline uint16_t flags = 0;
    static inline int32_t spawned = 0;

private:
    uint16_t savedMode_ = REPLAY_RECORD;
};

// A played-back step straightens the steering of the cars of the field only.
TEST_F(RaceStepPlayback, OnlyTheFieldsCarsHaveTheirSteeringStraightened) {
    testing_support::InstalledTrack track(FlatRoad(false));
    ComputerCar(0, 1);
    PlaceTestCar(1, 1, 2, 0);
    Race(1);
    for (int32_t i = 0; i < 2; ++i) {
        Cars[i].Body.SteerCos = 1000;
        Cars[i].Body.SteerSin = 500;
    }
    UpdateRaceCars();
    EXPECT_EQ(Cars[0].Body.SteerCos, 4096);
    EXPECT_EQ(Cars[0].Body.SteerSin, 0);
    EXPECT_EQ(Cars[1].Body.SteerCos, 1000);
    EXPECT_EQ(Cars[1].Body.SteerSin, 500);
}

// A computer car's stop starts on the step it stands in its box; in a played-back race, when
// the replay's stop marker is set. Recording, another car's stop marker starts nothing.
TEST_F(RaceStepPlayback, AComputerCarsStopStartsWhenItStandsOrTheReplaySaysSo) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        const char* what;
        uint16_t mode;
        uint8_t pitState;
        uint32_t marker;
        bool started;
    } cases[] = {
        {"standing", REPLAY_RECORD, PIT_STANDING, 0, true},
        {"racing behind a car standing in its box", REPLAY_RECORD, PIT_NONE, 0x20, false},
        {"played back with the marker", REPLAY_PLAYBACK, PIT_NONE, 0x20, true},
        {"played back without it", REPLAY_PLAYBACK, PIT_NONE, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshComputerCarRace(c.mode);
        RaceClock = 5000;  // before the start: no driver moves the car on
        SteadyClock = 5000;
        CarAIs[0].PitState = c.pitState;
        PitStopMarker = c.marker;
        UpdateRaceCars();
        EXPECT_EQ(Cars[0].PitStopStart, c.started ? 5000u : 0u);
    }
}

// A player's recorded flags give the stop marker (bit 5) and, of the car's own flags, only the
// two wing bits.
TEST_F(RaceStepPlayback, AHumanCarKeepsOnlyTheWingBitsOfItsRecordedFlags) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        uint16_t recorded;
        uint8_t flags;
        uint32_t marker;
    } cases[] = {{0x1E7, 3, 0x20}, {0xDC, 0, 0}, {0x21, 1, 0x20}, {0x02, 2, 0}};
    for (const auto& c : cases) {
        Fresh();
        CarBody& body = PlaceTestCar(0, 1, 1, 0);
        Race(1);
        HeldPlayerCar(body, AI_FREE, PIT_NONE);
        RaceClock = 0;  // before the start: no debris takes the bits away again
        flags = c.recorded;
        PitStopMarker = 0x20 - c.marker;
        UpdateRaceCars();
        EXPECT_EQ(Cars[0].EventFlags, c.flags) << c.recorded;
        EXPECT_EQ(PitStopMarker, c.marker) << c.recorded;
        EXPECT_EQ(spawned, 0) << c.recorded;
    }
}

// In a played-back race a wing bit that the replay sets during the step throws that wing's
// debris, once the race has started; a bit already set, or any bit before the start, does not.
// A computer car losing a wing loses its share of skill with it.
TEST_F(RaceStepPlayback, AWingLostInTheReplayThrowsDebrisAfterTheStart) {
    testing_support::InstalledTrack track(FlatRoad(false));
    const struct {
        const char* what;
        uint16_t mode;
        uint32_t clock;
        uint8_t before;
        uint16_t recorded;
        int32_t spawned;
        bool skillLost;
    } cases[] = {
        {"front wing after the start", REPLAY_PLAYBACK, 7033, 0, 2, 1, true},
        {"rear wing after the start", REPLAY_PLAYBACK, 7033, 0, 1, 1, true},
        {"both wings", REPLAY_PLAYBACK, 7033, 0, 3, 2, true},
        {"before the start", REPLAY_PLAYBACK, 7000, 0, 3, 0, false},
        {"already lost", REPLAY_PLAYBACK, 7033, 2, 2, 0, false},
        {"recording: the replay is not read", REPLAY_RECORD, 7033, 0, 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshComputerCarRace(c.mode);
        RaceClock = c.clock;
        Cars[0].EventFlags = c.before;
        flags = c.recorded;
        UpdateRaceCars();
        EXPECT_EQ(spawned, c.spawned);
        EXPECT_EQ(Cars[0].BaseSkill < 4096, c.skillLost) << Cars[0].BaseSkill;
        EXPECT_EQ(Cars[0].EventFlags, c.mode == REPLAY_PLAYBACK ? c.recorded : c.before);
    }
}

}  // namespace
