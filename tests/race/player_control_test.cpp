// Human car control: the pad and joystick routines, the aids, the gears, tyre wear, and the
// lockstep rules (what the two machines and a replay must read alike).
#include <gtest/gtest.h>

#include <cstdint>

#include "race/game_vars_block.h"
#include "platform/button_repeat.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "tests/support/car.h"

namespace {

using testing_support::FlatRoad;
using testing_support::PlaceTestCar;

// A pad packet with the given buttons pressed (the packet's word is active low).
PadPacket Pad(uint16_t pressed, uint8_t type = PAD_TYPE_DIGITAL) {
    PadPacket pad = IdlePadPacket();
    SetPadType(pad, type);
    pad.Buttons = static_cast<uint16_t>(~pressed);
    return pad;
}

struct ControlFixture : testing::Test {
    testing_support::InstalledTrack track{FlatRoad(false)};
    GameRecord record{};
    GameRecord* savedRecord = Record;
    static inline int32_t events[8];
    static inline int32_t eventCount = 0;

    CarBody& Place(int32_t index, int32_t player) {
        CarBody& body = PlaceTestCar(index, 1 + 2 * player, 1, 0);
        Cars[index].Controller = Cars[index].PlayerSlot = static_cast<int16_t>(player);
        Cars[index].Fuel = 50 << 16;
        Cars[index].TyreCondition = 819200;  // 12.5, new
        Cars[index].TyreType = 1;
        Cars[index].ControlAccumulator = Cars[index].Handling.SteerRate;
        CarAIs[index] = CarAI{};
        return body;
    }
    void SetUp() override {
        record.RandomSeed = 1234;
        Record = &record;
        Place(0, 0);  // PlaceTestCar sets GameVars afresh
        GameVars.Players = 2;
        for (PlayerRaceRecord& r : PlayerRaceRecords) {
            r = PlayerRaceRecord{};
            r.Racing = 1;
        }
        ResetRaceClock();
        CurrentPads[0] = CurrentPads[1] = Pad(0);
        ControlMode = 0;
        JoyType = 0;
        eventCount = 0;
        CommentaryEventHook = [](int32_t event, int32_t, int32_t) {
            if (eventCount < 8) events[eventCount++] = event;
            return 1;
        };
    }
    void TearDown() override {
        CommentaryEventHook = nullptr;
        Record = savedRecord;
    }
    // Car 0 rolling at `speed` along its forward axis.
    void Roll(CarBody& body, int32_t speed) {
        body.Velocity64 = {0, speed * 64, 0};
        body.Velocity = {0, speed, 0};
        body.Speed = speed;
    }
};

TEST_F(ControlFixture, SelectMasksTheFaceButtons) {
    CurrentPads[0] = Pad(PAD_SELECT | PAD_FACE_DOWN | PAD_FACE_LEFT | PAD_FACE_UP |
                         PAD_FACE_RIGHT | PAD_LEFT);
    EXPECT_EQ(PlayerCarButtons(Cars[0]), PAD_SELECT | PAD_LEFT);
    CurrentPads[1] = Pad(PAD_FACE_DOWN);
    Cars[0].Controller = 1;
    EXPECT_EQ(PlayerCarButtons(Cars[0]), PAD_FACE_DOWN);
}

TEST_F(ControlFixture, ReverseIsHeldToTheThrottleLimit) {
    MenuPads[0] = PAD_FACE_RIGHT;
    PadCarControl(0);
    EXPECT_EQ(Cars[0].Body.Throttle, -1024);
    EXPECT_EQ(Cars[0].PedalState, 0);
}

TEST_F(ControlFixture, BrakeHoldCountsToTheGripLimitThenLocks) {
    struct Case {
        int16_t grip;
        int32_t limit;
    } cases[] = {{4096, 45}, {2048, 22}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        body.Grip = c.grip;
        MenuPads[0] = PAD_FACE_LEFT;
        eventCount = 0;
        for (int32_t i = 0; i < c.limit; ++i) {
            Roll(body, 200);
            PadCarControl(0);
        }
        EXPECT_EQ(Cars[0].BrakeHold, c.limit) << c.grip;
        EXPECT_EQ(Cars[0].PedalState, 2);
        EXPECT_EQ(eventCount, 8);  // brake pressed (6), counted up to the log's size
        EXPECT_EQ(events[0], 6);
        eventCount = 0;
        Roll(body, 200);
        PadCarControl(0);
        EXPECT_EQ(Cars[0].BrakeHold, 45) << c.grip;
        ASSERT_EQ(eventCount, 1);
        EXPECT_EQ(events[0], 1) << c.grip;  // wheels locked
    }
}

TEST_F(ControlFixture, RevvingOnTheGridCostsALateStart) {
    PlayerRaceRecord& r = PlayerRaceRecords[0];
    r.Racing = 0;
    GameVars.StartTime = 1500;  // the start is 1.5 s away
    MenuPads[0] = PAD_FACE_DOWN;
    int32_t steps = 0;
    while (r.LaunchDelay == 0 && steps < 40) {
        PadCarControl(0);
        ++steps;
    }
    EXPECT_EQ(steps, 22);  // held more than 21 steps
    EXPECT_EQ(Cars[0].AccelHold, 21);
    EXPECT_GE(r.LaunchDelay, 9);
    EXPECT_LE(r.LaunchDelay, 20);
    EXPECT_EQ(Cars[0].Body.Speed, 0);

    // The lights go out: the accelerator does nothing for the delay.
    r.Racing = 1;
    RaceClock = 1600;
    const int32_t delay = r.LaunchDelay;
    for (int32_t i = 0; i < delay; ++i) {
        PadCarControl(0);
        EXPECT_EQ(Cars[0].Body.Throttle, 0) << i;
    }
    EXPECT_EQ(r.LaunchDelay, 0);
    PadCarControl(0);
    EXPECT_EQ(Cars[0].Body.Throttle, 4096);
}

TEST_F(ControlFixture, NoLaunchDelayWithoutRevvingOrFarFromTheStart) {
    PlayerRaceRecord& r = PlayerRaceRecords[0];
    r.Racing = 0;
    GameVars.StartTime = 10000;  // too early for the start to matter
    MenuPads[0] = PAD_FACE_DOWN;
    for (int i = 0; i < 40; ++i) PadCarControl(0);
    EXPECT_EQ(r.LaunchDelay, 0);
    EXPECT_EQ(Cars[0].AccelHold, 21);
    EXPECT_EQ(Cars[0].Body.Speed, 0);  // held on the grid
}

TEST_F(ControlFixture, TheLaunchDelayIsDrawnFromTheSharedGenerator) {
    // Both machines and a replay share the game generator's seed: the delay follows it.
    PlayerRaceRecord& r = PlayerRaceRecords[0];
    for (uint16_t seed : {uint16_t{1}, uint16_t{999}, uint16_t{40000}}) {
        r = PlayerRaceRecord{};
        Cars[0].AccelHold = 21;
        GameVars.StartTime = 1000;
        MenuPads[0] = PAD_FACE_DOWN;
        record.RandomSeed = seed;
        PadCarControl(0);
        GameRecord copy{};
        copy.RandomSeed = seed;
        Record = &copy;
        const int32_t expected = 9 + GameRandom() % 12;
        Record = &record;
        EXPECT_EQ(r.LaunchDelay, expected) << seed;
        const uint16_t after = record.RandomSeed, drawn = copy.RandomSeed;
        EXPECT_EQ(after, drawn) << seed;
    }
}

TEST_F(ControlFixture, TheJoystickSteersTo2522EitherWay) {
    struct Case {
        int32_t value, steering;
    } cases[] = {{0, 2522}, {255, -2522}, {127, 0}, {128, 0}, {64, (2562 * 63 * 63) / 16384}};
    for (const Case& c : cases) {
        Place(0, 0);
        CurrentPads[0] = Pad(0, PAD_TYPE_ANALOGUE);
        CurrentPads[0].Analogue[ANALOGUE_STEER] = c.value;
        CurrentPads[0].Analogue[ANALOGUE_ACCELERATE] = 0;
        CurrentPads[0].Analogue[ANALOGUE_BRAKE] = 0;
        MenuPads[0] = 0;
        JoystickCarControl(0);
        EXPECT_EQ(Cars[0].Body.Steering, c.steering) << c.value;
    }
}

TEST_F(ControlFixture, TheCarsOwnPacketChoosesTheJoystickNotThisMachine) {
    // This machine is set to a joystick read as an analogue pad; the car's packet is digital.
    ControlMode = 2;
    JoyType = 2;
    CurrentPads[0] = Pad(PAD_LEFT);
    CurrentPads[0].Analogue[ANALOGUE_STEER] = 255;  // a stale analogue value
    ControlPlayerCar(0);
    EXPECT_GT(Cars[0].Body.Steering, 0);  // steered left by the pad
    // And the other way round: an analogue packet on a machine set to the keyboard.
    Place(0, 0);
    ControlMode = 0;
    JoyType = 0;
    CurrentPads[0] = Pad(0, PAD_TYPE_ANALOGUE);
    CurrentPads[0].Analogue[ANALOGUE_STEER] = 255;
    CurrentPads[0].Analogue[ANALOGUE_ACCELERATE] = 0;
    CurrentPads[0].Analogue[ANALOGUE_BRAKE] = 0;
    ControlPlayerCar(0);
    EXPECT_EQ(Cars[0].Body.Steering, -2522);
}

TEST_F(ControlFixture, WrongWayCountsForTheCarsOwnPlayer) {
    // Car 1 is player 2's; the machine views car 0, whose player is in the pit-lane stretch.
    CarBody& body = Place(1, 1);
    GameVars.ViewedCar = 0;
    PlayerRaceRecords[0].AidMode = 2;
    PlayerRaceRecord& r = PlayerRaceRecords[1];
    r.LastDistance = 5000;
    CarAIs[1].Distance = 4900;
    Roll(body, 40);
    ControlPlayerCar(1);
    EXPECT_EQ(r.WrongWayCount, 1);
    EXPECT_EQ(r.LastDistance, 4900u);
    // Its own player on the pit side does not count, whatever the viewed car's player does.
    PlayerRaceRecords[0].AidMode = 0;
    r.AidMode = 2;
    CarAIs[1].Distance = 4800;
    Roll(body, 40);
    ControlPlayerCar(1);
    EXPECT_EQ(r.WrongWayCount, 1);
    // Forwards again: down to -1 at the least.
    for (int32_t d = 4900; d < 5300; d += 100) {
        CarAIs[1].Distance = d;
        ControlPlayerCar(1);
    }
    EXPECT_EQ(r.WrongWayCount, -1);
}

TEST_F(ControlFixture, AutomaticGearsShiftAtTheRevLimits) {
    const CarHandling& h = Cars[0].Handling;
    struct Case {
        int32_t gear, speed, throttle, expected;
    } cases[] = {
        {2, h.RevLimitSpeed[1] - 30, 4096, 1},
        {2, h.RevLimitSpeed[1] - 29, 4096, 2},
        {2, h.RevLimitSpeed[2], 4096, 3},
        {2, h.RevLimitSpeed[2] - 1, 4096, 2},
        {2, h.RevLimitSpeed[2], 0, 2},  // no throttle, no change
        {6, 32000, 4096, 6},            // the up-shift is undone at 6
    };
    GameVars.Gears[0] = 1;
    MenuPads[0] = 0;
    for (const Case& c : cases) {
        CarBody& body = Cars[0].Body;
        body.Gear = c.gear;
        body.Speed = c.speed;
        body.ContactFlags = 0;
        Cars[0].GearChange = 0;
        ChangeGear(0, c.throttle);
        EXPECT_EQ(body.Gear, c.expected) << c.gear << " " << c.speed;
        EXPECT_EQ(Cars[0].PreviousGear, c.gear);
        EXPECT_EQ(Cars[0].GearChange, c.expected == c.gear ? 0 : c.gear * (c.expected - c.gear));
    }
    Cars[0].Body.ContactFlags = CONTACT_TAKE_VELOCITY;  // a wall hit
    ChangeGear(0, 4096);
    EXPECT_EQ(Cars[0].Body.Gear, 1);
}

TEST_F(ControlFixture, GearButtonsActOncePerPressWhateverTheMenusFilter) {
    CarBody& body = Cars[0].Body;
    body.Gear = 3;
    InitButtonRepeat(10, 5);
    CurrentPads[0] = Pad(PAD_R2);
    // Menus drawn per displayed frame filter their own words several times between two steps;
    // the car's gear buttons are not theirs.
    for (int frame = 0; frame < 3; ++frame) {
        MenuPads[0] = PAD_R2;
        FilterMenuButton(9, 0);
    }
    ChangeGear(0, 0);
    EXPECT_EQ(body.Gear, 4);
    ChangeGear(0, 0);  // still held
    EXPECT_EQ(body.Gear, 4);
    CurrentPads[0] = Pad(0);
    ChangeGear(0, 0);
    CurrentPads[0] = Pad(PAD_L2);
    ChangeGear(0, 0);
    EXPECT_EQ(body.Gear, 3);
    EXPECT_EQ(Cars[0].GearChange, 4 * (3 - 4));
    body.Gear = 1;
    CurrentPads[0] = Pad(0);
    ChangeGear(0, 0);
    CurrentPads[0] = Pad(PAD_L2);
    ChangeGear(0, 0);
    EXPECT_EQ(body.Gear, 1);  // never below first
}

TEST_F(ControlFixture, TyreWearByRaceDistanceAndWeather) {
    struct Case {
        const char* what;
        uint32_t raceDistance;
        uint16_t weather;
        int16_t session;
        int32_t condition, expected;
    } cases[] = {
        {"dry race", 1000, 0, SESSION_RACE, 819200, 819200 - 6400 * 100 / 950},
        {"wet race", 1000, 1, SESSION_RACE, 819200, 819200 - 6400 * 100 / 3800},
        {"qualifying", 1000, 0, SESSION_QUALIFY, 819200, 819200 - 6400 * 100 / 3800},
        {"worn out", 1000, 0, SESSION_RACE, 409610, 409600},
        // a race distance under 2 gives w = 0: nothing to wear over
        {"no distance", 1, 0, SESSION_RACE, 819200, 819200},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        GameVars.Tyres = 1;
        GameVars.RaceDistance = c.raceDistance;
        GameVars.Weather = c.weather;
        GameVars.Session = c.session;
        Cars[0].TyreCondition = c.condition;
        Roll(body, 100);
        ControlPlayerCar(0);
        EXPECT_EQ(Cars[0].TyreCondition, c.expected) << c.what;
    }
}

TEST_F(ControlFixture, AComputerCarIsNotControlled) {
    Cars[0].Controller = -1;
    const LongVector before = Cars[0].Body.Position;
    ControlPlayerCar(0);
    EXPECT_EQ(Cars[0].Body.Position.y, before.y);
}

TEST(AnalogueCalibrate, MapsThroughThePlayersCalibration) {
    GameVars = GameVarsBlock{};
    GameVars.AnalogTwist[1] = 100;  // steering maximum
    GameVars.AnalogOrig[1] = 10;    // dead zone
    GameVars.AnalogAcc[1] = 200;
    GameVars.AnalogBrk[1] = 10;  // no travel
    struct Case {
        int32_t steer, accelerate, brake;
        int32_t steerOut, accelerateOut, brakeOut;
    } cases[] = {
        {133, 14, 255, 128, 0, 0},              // inside the dead zone; pedal below 15
        {228, 200, 0, 128 + 90 * 128 / 100, 255, 0},  // full travel
        {0, 105, 0, 128 - 115, 128, 0},         // held at the maximum; half the pedal
    };
    for (const Case& c : cases) {
        PadPacket pad{};
        pad.Analogue[0] = c.steer;
        pad.Analogue[1] = c.accelerate;
        pad.Analogue[2] = c.brake;
        AnalogueCalibrate(pad, 1);
        const int32_t steer = pad.Analogue[0], accelerate = pad.Analogue[1],
                      brake = pad.Analogue[2];
        EXPECT_EQ(steer, c.steerOut) << c.steer;
        EXPECT_EQ(accelerate, c.accelerateOut) << c.accelerate;
        EXPECT_EQ(brake, c.brakeOut) << c.brake;
    }
}

}  // namespace

// A hard hit on a wall: head-on the front wing takes it, backing in the rear wing.
TEST(ControlWallHit, TheWingFacingTheWallTakesTheImpact) {
    testing_support::InstalledTrack track{FlatRoad(true)};
    GameRecord record{};
    GameRecord* saved = Record;
    Record = &record;
    struct Case {
        const char* what;
        int32_t heading, speed;
        bool front;
    } cases[] = {{"head-on", 0, 400, true}, {"backing in", 2048, -400, false}};
    for (const Case& c : cases) {
        CarBody& body = PlaceTestCar(0, 1, 3, c.heading);
        GameVars.Damage = 1;
        Cars[0].Fuel = 50 << 16;
        CarAIs[0] = CarAI{};
        for (PlayerRaceRecord& r : PlayerRaceRecords) {
            r = PlayerRaceRecord{};
            r.Racing = 1;
        }
        CurrentPads[0] = Pad(0);
        bool hit = false;
        for (int step = 0; step < 20 && !hit; ++step) {
            body.Velocity64 = {0, 400 * 64, 0};  // towards the wall along +z
            body.Velocity = {0, 400, 0};
            body.Speed = c.speed;
            PhysicsFrameReset();
            ControlPlayerCar(0);
            hit = (body.ContactFlags & CONTACT_TAKE_VELOCITY) != 0;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(Cars[0].FrontWingDamage > 0, c.front) << c.what;
        EXPECT_EQ(Cars[0].RearWingDamage > 0, !c.front) << c.what;
    }
    Record = saved;
}
