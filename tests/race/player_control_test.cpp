// Human car control: the pad and joystick routines, the aids, the gears, tyre wear, and the
// lockstep rules (what the two machines and a replay must read alike).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/button_repeat.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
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

// Player 0's joystick centred, with neither pedal pressed and no button down.
void HandsOffJoystick() {
    CurrentPads[0] = Pad(0, PAD_TYPE_ANALOGUE);
    CurrentPads[0].Analogue[ANALOGUE_STEER] = 128;
    CurrentPads[0].Analogue[ANALOGUE_ACCELERATE] = 0;
    CurrentPads[0].Analogue[ANALOGUE_BRAKE] = 0;
    MenuPads[0] = 0;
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
    CurrentPads[0] =
        Pad(PAD_SELECT | PAD_FACE_DOWN | PAD_FACE_LEFT | PAD_FACE_UP | PAD_FACE_RIGHT | PAD_LEFT);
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

// Power narrows the lock: with the throttle the steering limit's numerator shrinks by 3/128 a
// step down to a quarter of the handling's rate; without, it moves back toward the rate by the
// first of 1/8 to 1/2 of the difference that is a step at all.
TEST_F(ControlFixture, TheThrottleNarrowsTheSteeringLimitAndLettingGoWidensItBack) {
    struct Case {
        uint16_t pad;
        int32_t before, after;
    } cases[] = {
        {PAD_FACE_DOWN, 131240, 128164},  // 131240 x 125 / 128
        {PAD_FACE_DOWN, 32900, 32810},    // held at 131240 / 4
        {0, 0, 16405},                    // an eighth of the way back
        {0, 131235, 131236},              // 5: only a fifth is a step
        {0, 131241, 131241},              // 1 past it: no step
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        ASSERT_EQ(Cars[0].Handling.SteerRate, 131240);
        Roll(body, 200);
        Cars[0].ControlAccumulator = c.before;
        MenuPads[0] = c.pad;
        PadCarControl(0);
        EXPECT_EQ(Cars[0].ControlAccumulator, c.after) << c.pad << " " << c.before;
    }
}

// With neither steering button the steering falls back by a third of itself a step, and what is
// left inside -8..8 (not at 8) becomes 0.
TEST_F(ControlFixture, LettingGoTheSteeringTakesAThirdOffUntilItIsInside8) {
    struct Case {
        int32_t before, after;
    } cases[] = {{12, 8},  {-12, -8},  {11, 8},      {-11, -8}, {10, 0},
                 {-10, 0}, {300, 200}, {-300, -200}, {0, 0}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        Roll(body, 200);
        body.SteerCommand = c.before;
        MenuPads[0] = 0;
        PadCarControl(0);
        EXPECT_EQ(body.SteerCommand, c.after) << c.before;
    }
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

// The brake counts and brakes only a car rolling forwards; rolling backwards it drives the car
// forwards at 2000, and at a standstill it does nothing.
TEST_F(ControlFixture, TheBrakeActsOnlyOnACarRollingForwards) {
    struct Case {
        int32_t speed;
        int32_t brakeHold, throttle, pedal, events;
    } cases[] = {{1, 1, 0, 2, 1}, {0, 0, 0, 0, 0}, {-20, 0, 2000, 1, 0}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        Roll(body, c.speed);
        MenuPads[0] = PAD_FACE_LEFT;
        eventCount = 0;
        PadCarControl(0);
        EXPECT_EQ(Cars[0].BrakeHold, c.brakeHold) << c.speed;
        EXPECT_EQ(body.Throttle, c.throttle) << c.speed;
        EXPECT_EQ(Cars[0].PedalState, c.pedal) << c.speed;
        EXPECT_EQ(eventCount, c.events) << c.speed;
    }
}

// Turning into the pit lane above 70 the car is braked for the player: no throttle, and the full
// brake unless he brakes himself.
TEST_F(ControlFixture, APitEntryBrakesACarAbove70) {
    struct Case {
        int8_t side;
        int32_t speed;
        uint16_t pad;
        int32_t throttle, brake;
        uint8_t pedal;
    } cases[] = {
        {1, 71, PAD_FACE_DOWN, 0, 4096, 2}, {-1, 71, PAD_FACE_DOWN, 0, 4096, 2},
        {1, 70, PAD_FACE_DOWN, 4096, 0, 1}, {0, 71, PAD_FACE_DOWN, 4096, 0, 1},
        {1, 71, PAD_FACE_LEFT, 0, 200, 2},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        Roll(body, c.speed);
        Cars[0].PitEntrySide = c.side;
        MenuPads[0] = c.pad;
        PadCarControl(0);
        SCOPED_TRACE(testing::Message() << "side " << int{c.side} << " at " << c.speed);
        EXPECT_EQ(body.Throttle, c.throttle);
        EXPECT_EQ(body.FrontLongSlip, c.brake);
        EXPECT_EQ(Cars[0].PedalState, c.pedal);
    }
}

// The brake presses both axles by 400 in the arcade rules and by 200 otherwise.
TEST_F(ControlFixture, TheArcadeRulesBrakeTwiceAsHard) {
    struct Case {
        uint8_t arcade;
        int32_t brake;
    } cases[] = {{1, 400}, {0, 200}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        GameVars.ArcadeMode = c.arcade;
        Roll(body, 200);
        MenuPads[0] = PAD_FACE_LEFT;
        PadCarControl(0);
        EXPECT_EQ(body.FrontLongSlip, c.brake) << +c.arcade;
    }
}

// A car not racing is held on its grid place (no throttle, no brake), except in the arcade rules
// during a fade delay or with an empty tank: then only its throttle is cut and it still brakes.
TEST_F(ControlFixture, ACarNotRacingIsHeldUnlessFadingOrOutOfFuel) {
    struct Case {
        const char* what;
        uint8_t arcade;
        uint16_t fade;
        int32_t fuel;
        bool held;
    } cases[] = {
        {"held on the grid", 0, 0, 50 << 16, true},
        {"an empty tank", 0, 0, 0, false},
        {"the arcade fade", 1, 5, 50 << 16, false},
        {"a fade outside the arcade rules", 0, 5, 50 << 16, true},
    };
    const uint16_t fade = FadeDelay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarBody& body = Place(0, 0);
        GameVars.ArcadeMode = c.arcade;
        FadeDelay = c.fade;
        PlayerRaceRecords[0].Racing = 0;
        Cars[0].Fuel = c.fuel;
        Roll(body, 200);
        MenuPads[0] = PAD_FACE_LEFT | PAD_FACE_DOWN;
        PadCarControl(0);
        EXPECT_EQ(body.Throttle, 0);
        EXPECT_EQ(Cars[0].PedalState, c.held ? 0 : 2);
    }
    FadeDelay = fade;
}

// The joystick holds a car that is not racing the same way, with its steering straight too; the
// accelerator held on the grid counts throttle^2 / 800, and nothing of it reaches the car.
TEST_F(ControlFixture, TheJoystickHoldsACarNotRacingAndCountsItsRevving) {
    struct Case {
        uint8_t accelerate;
        uint16_t hold;
    } cases[] = {{255, 4096 * 4096 / 800}, {100, 1600 * 1600 / 800}, {0, 0}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        PlayerRaceRecords[0].Racing = 0;
        Roll(body, 30);
        HandsOffJoystick();
        CurrentPads[0].Analogue[ANALOGUE_STEER] = 0;  // full lock
        CurrentPads[0].Analogue[ANALOGUE_ACCELERATE] = c.accelerate;
        CurrentPads[0].Analogue[ANALOGUE_BRAKE] = 255;
        JoystickCarControl(0);
        EXPECT_EQ(Cars[0].AccelHold, c.hold) << +c.accelerate;
        EXPECT_EQ(body.Throttle, 0) << +c.accelerate;
        EXPECT_EQ(body.Steering, 0) << +c.accelerate;
        EXPECT_EQ(Cars[0].PedalState, 0) << +c.accelerate;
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

// With the rear sliding under full throttle (4096) the joystick spins the rear wheels by
// 30 x throttle / q - 87 when that is positive, q being 3 x speed + 1 (1 - 3 x speed in
// reverse), held within 18000.
TEST_F(ControlFixture, TheJoystickSpinsASlidingRearByThrottleOverSpeed) {
    struct Case {
        int32_t speed;
        uint16_t contact;
        int16_t bias;
    } cases[] = {
        {10, CONTACT_REAR_SLIDING, -(122880 / 31 - 87)},
        {-10, CONTACT_REAR_SLIDING, -(122880 / 31 - 87)},
        {100, CONTACT_REAR_SLIDING, -(122880 / 301 - 87)},
        {465, CONTACT_REAR_SLIDING, -1},  // 122880 / 1396 = 88
        {466, CONTACT_REAR_SLIDING, 0},   // 122880 / 1399 = 87
        {0, CONTACT_REAR_SLIDING, -18000},
        {10, 0, 0},  // not sliding
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        CurrentPads[0] = Pad(0, PAD_TYPE_ANALOGUE);
        CurrentPads[0].Analogue[ANALOGUE_STEER] = 128;
        CurrentPads[0].Analogue[ANALOGUE_ACCELERATE] = 255;
        CurrentPads[0].Analogue[ANALOGUE_BRAKE] = 0;
        MenuPads[0] = 0;
        Roll(body, c.speed);
        body.Grip = 4096;
        body.ContactFlags = c.contact;
        JoystickCarControl(0);
        EXPECT_EQ(body.RearSlipBias, c.bias) << c.speed << " " << c.contact;
    }
}

// The joystick's brake pedal brakes by its value x 16 (255 counting as 256), at most 4096, and
// not at all on a car that is not rolling forwards (speed below 1). The physics step takes the
// brake on the front axle's slip word, which it starts from 0.
TEST_F(ControlFixture, TheJoysticksBrakePedalBrakesOnlyACarRollingForwards) {
    struct Case {
        int32_t speed;
        uint8_t pedal;
        int32_t brake;
    } cases[] = {
        {50, 200, 3200}, {50, 255, 4096}, {1, 200, 3200}, {0, 200, 0}, {-20, 255, 0},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        Roll(body, c.speed);
        HandsOffJoystick();
        CurrentPads[0].Analogue[ANALOGUE_BRAKE] = c.pedal;
        JoystickCarControl(0);
        EXPECT_EQ(body.FrontLongSlip, c.brake) << c.speed << " " << +c.pedal;
    }
}

// The joystick's weight transfer: the speed change since the last step (held within 4 either
// way) x 512 is smoothed in with weight 36 of 4096 (4060 kept); for the step the front grip is
// scaled by 4096 less the smoothed value and the rear grip by 4096 plus it, then put back. With
// both grips and both shares at 4096 the step's grip limits read the scales themselves.
TEST_F(ControlFixture, TheJoysticksWeightTransferMovesGripBetweenTheAxles) {
    struct Case {
        int16_t smoothed;  // before the step
        int32_t change;    // speed now less the speed of the last step
        int16_t sample, after;
    } cases[] = {
        {0, 4, 2048, 18}, {18, 4, 2048, 35},  {0, 9, 2048, 18},     {0, -9, -2048, -18},
        {0, 1, 512, 4},   {2048, 0, 0, 2030}, {-2048, 0, 0, -2030}, {4000, 0, 0, 3964},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        CarHandling& h = Cars[0].Handling;
        h.FrontGripLow = h.FrontGripHigh = h.RearGripLow = h.RearGripHigh = 4096;
        h.FrontShare = h.RearShare = 4096;
        Roll(body, 50);
        PlayerRaceRecord& r = PlayerRaceRecords[0];
        r.SmoothedAccel = c.smoothed;
        r.LastSpeed = static_cast<int16_t>(50 - c.change);
        HandsOffJoystick();
        JoystickCarControl(0);
        EXPECT_EQ(r.LastSpeed, 50) << c.smoothed << " " << c.change;
        EXPECT_EQ(r.AccelSample, c.sample) << c.smoothed << " " << c.change;
        EXPECT_EQ(r.SmoothedAccel, c.after) << c.smoothed << " " << c.change;
        EXPECT_EQ(body.RearGripLimit, 4096 + c.after) << c.smoothed << " " << c.change;
        EXPECT_EQ(body.FrontGripLimit, 4096 - c.after) << c.smoothed << " " << c.change;
        EXPECT_EQ(h.RearGripLow, 4096);
        EXPECT_EQ(h.RearGripHigh, 4096);
        EXPECT_EQ(h.FrontGripLow, 4096);
        EXPECT_EQ(h.FrontGripHigh, 4096);
    }
}

// The pad's tyres scale the rear grip for the step by 3072 + condition x 1024 / 12.5 (4096 new),
// then by 3096 / 4096 for slicks in the wet or 3900 / 4096 for wets in the dry. With both grips
// and both shares at 4096 the step's grip limits read the scales themselves.
TEST_F(ControlFixture, TheTyresScaleTheRearGripByWearAndWeather) {
    struct Case {
        int32_t condition;
        uint8_t type;
        uint16_t weather;
        int32_t rear;
    } cases[] = {
        {819200, 1, 0, 4096},         {409600, 1, 0, 3584}, {819200, 1, 1, 3096},
        {819200, 2, 0, 3900},         {819200, 2, 1, 4096}, {409600, 1, 1, 3584 * 3096 >> 12},
        {0, 2, 0, 3072 * 3900 >> 12},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        CarHandling& h = Cars[0].Handling;
        h.FrontGripLow = h.FrontGripHigh = h.RearGripLow = h.RearGripHigh = 4096;
        h.FrontShare = h.RearShare = 4096;
        Cars[0].TyreCondition = c.condition;
        Cars[0].TyreType = c.type;
        GameVars.Weather = c.weather;
        Roll(body, 50);
        MenuPads[0] = 0;
        PadCarControl(0);
        SCOPED_TRACE(testing::Message()
                     << c.condition << " type " << int{c.type} << " weather " << c.weather);
        EXPECT_EQ(body.RearGripLimit, c.rear);
        EXPECT_EQ(body.FrontGripLimit, 4096);
        EXPECT_EQ(h.RearGripLow, 4096);
        EXPECT_EQ(h.RearGripHigh, 4096);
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

// The tyres wear only with tyre wear chosen and the car rolling forwards.
TEST_F(ControlFixture, TyreWearByRaceDistanceAndWeather) {
    struct Case {
        const char* what;
        uint32_t raceDistance;
        uint16_t weather;
        int16_t session;
        int32_t condition, expected;
        uint16_t tyres = 1;
        int32_t speed = 100;
    } cases[] = {
        {"dry race", 1000, 0, SESSION_RACE, 819200, 819200 - 6400 * 100 / 950},
        {"wet race", 1000, 1, SESSION_RACE, 819200, 819200 - 6400 * 100 / 3800},
        {"qualifying", 1000, 0, SESSION_QUALIFY, 819200, 819200 - 6400 * 100 / 3800},
        {"worn out", 1000, 0, SESSION_RACE, 409610, 409600},
        // a race distance under 2 gives w = 0: nothing to wear over
        {"no distance", 1, 0, SESSION_RACE, 819200, 819200},
        {"tyre wear off", 1000, 0, SESSION_RACE, 819200, 819200, 0, 100},
        {"rolling backwards", 1000, 0, SESSION_RACE, 700000, 700000, 1, -100},
        {"standing", 1000, 0, SESSION_RACE, 700000, 700000, 1, 0},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        GameVars.Tyres = c.tyres;
        GameVars.RaceDistance = c.raceDistance;
        GameVars.Weather = c.weather;
        GameVars.Session = c.session;
        Cars[0].TyreCondition = c.condition;
        Roll(body, c.speed);
        ControlPlayerCar(0);
        EXPECT_EQ(Cars[0].TyreCondition, c.expected) << c.what;
    }
}

// The speed the steering works from: the car's speed either way, a third of it with the front
// wing broken (10000 or more), 15/32 of it with wheel 0 or wheel 1 (the two upper nibbles of the
// wheel surfaces) on surface 3.
TEST_F(ControlFixture, TheEffectiveSpeedFallsWithABrokenWingOrAFrontWheelOnSurface3) {
    struct Case {
        int32_t speed;
        int16_t wing;
        uint16_t surfaces;
        int16_t effective;
    } cases[] = {
        {320, 0, 0x0000, 320},     {-320, 0, 0x0000, 320},   {320, 0, 0x3000, 150},
        {320, 0, 0x0300, 150},     {320, 0, 0x3300, 150},    {320, 0, 0x0030, 320},
        {320, 0, 0x0003, 320},     {320, 0, 0x2000, 320},    {320, 0, 0x0400, 320},
        {320, 10000, 0x0000, 100}, {320, 9999, 0x0000, 320}, {320, 10000, 0x0300, 46},
    };
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        Roll(body, c.speed);
        body.WheelSurfaces = c.surfaces;
        Cars[0].FrontWingDamage = c.wing;
        Cars[0].AccelHold = 120;  // no engine braking
        MenuPads[0] = 0;
        PadCarControl(0);
        EXPECT_EQ(Cars[0].EffectiveSpeed, c.effective)
            << c.speed << " wing " << c.wing << " surfaces " << std::hex << c.surfaces;
    }
}

// After the step the rule set's grip routine sets the grip for the next one. In the wet on
// slicks, with both rear wheels on the racing surface: the arcade rules scale the grip by
// 3796 / 4096 and keep the rectangle limits; the Grand Prix rules keep the full grip and go
// over to the circle.
TEST_F(ControlFixture, TheRuleSetsOwnGripRoutineFollowsTheStep) {
    struct Case {
        uint8_t arcade;
        int16_t grip, model;
    } cases[] = {{1, 3796, 2}, {0, 4096, 0}};
    for (const Case& c : cases) {
        CarBody& body = Place(0, 0);
        GameVars.ArcadeMode = c.arcade;
        GameVars.Weather = 1;
        Cars[0].TyreType = 1;
        Roll(body, 100);
        ControlPlayerCar(0);
        ASSERT_EQ(body.WheelSurfaces & 0x00FF, 0);
        EXPECT_EQ(body.Grip, c.grip) << +c.arcade;
        EXPECT_EQ(body.GripModel, c.model) << +c.arcade;
    }
}

TEST_F(ControlFixture, AComputerCarIsNotControlled) {
    Cars[0].Controller = -1;
    const LongVector before = Cars[0].Body.Position;
    ControlPlayerCar(0);
    EXPECT_EQ(Cars[0].Body.Position.y, before.y);
}

// The steering assist: a heading error toward the line node's heading and a sideways offset
// from it, each through its own gain, weaker on the harder levels.
// One case of the aids: what the player chose, how long the car has gone the wrong way, its
// speed over the node's, and whether it is steered and braked.
struct AidCase {
    const char* what;
    uint16_t steering, brakes;
    int16_t wrongWay;
    int32_t speed;
    bool steered, braked;
};

struct AssistFixture : ControlFixture {
    LineNode node{};
    LineNode entry{}, exit{};
    LineNode* savedEntry = PitEntryNode;
    LineNode* savedExit = PitExitNode;
    void SetUp() override {
        ControlFixture::SetUp();
        node.TrackT = 300;
        node.Heading = 100;
        node.Speed = 77;  // the braking aid acts above (77 x 5000) >> 12 = 93
        CarAIs[0].Node = &node;
        PitEntryNode = PitExitNode = nullptr;
    }
    void TearDown() override {
        PitEntryNode = savedEntry;
        PitExitNode = savedExit;
        ControlFixture::TearDown();
    }
    // Car 0 heading `error` off its node's heading, `offset` across from it.
    void Aim(int32_t error, int32_t offset) {
        CarAIs[0].Heading = static_cast<int16_t>(node.Heading + error);
        CarAIs[0].Lateral = node.TrackT + offset;
    }
    // Car 0 placed for one case of the aids, at difficulty 0 with an assist of 511 to give.
    CarBody& PlaceForAids(const AidCase& c) {
        CarBody& body = Place(0, 0);
        CarAIs[0].Node = &node;
        GameVars.Difficulty = 0;
        GameVars.Steering[0] = c.steering;
        GameVars.Brakes[0] = c.brakes;
        PlayerRaceRecords[0].WrongWayCount = c.wrongWay;
        Aim(1000, 0);
        Roll(body, c.speed);
        return body;
    }
};

TEST_F(AssistFixture, TheAssistsGainsAtEachDifficulty) {
    struct Case {
        uint16_t difficulty;
        int32_t error, offset, expected;
    } cases[] = {
        // heading: (h x k1) >> 12 with k1 = 2096, 1496, 896
        {0, 1000, 0, 511},
        {1, 1000, 0, 365},
        {2, 1000, 0, 218},
        {0, -1000, 0, -512},
        {0, 2000, 0, 1000},    // held at 1000
        {0, -2000, 0, -1000},  // either way
        {0, 4000, 0, -50},     // wrapped: 96 the other way
        // offset: (-o x k2) >> 12 with k2 = 200, 140, 80
        {0, 0, 1000, -49},
        {1, 0, 1000, -35},
        {2, 0, 1000, -20},
        {0, 0, 1, -1},
        {0, 0, 30000, -1000},  // held at 1000
        {0, 0, -30000, 1000},  // either way
        // the dead band on the other side: -100 < o <= 0 gives nothing, beyond it o + 100
        {0, 0, -99, 0},
        {0, 0, -100, 0},
        {0, 0, -1000, 43},
        {2, 0, -1000, 17},
        {1, 1000, 1000, 365 - 35},
    };
    for (const Case& c : cases) {
        GameVars.Difficulty = c.difficulty;
        Aim(c.error, c.offset);
        EXPECT_EQ(SteerAssist(0), c.expected)
            << "difficulty " << c.difficulty << " error " << c.error << " offset " << c.offset;
        EXPECT_EQ(PlayerRaceRecords[0].AidMode, 0);
    }
}

// Across the turn from 4095 to 0 the heading error is the short way round: h = 97 gives
// (97 x 2096) >> 12 = 49 and h = -97 gives -50, where one unit more would give 50 and -51.
TEST_F(AssistFixture, TheHeadingErrorIsTakenTheShortWayAcrossTheTurn) {
    struct Case {
        int16_t heading, nodeHeading;
        int32_t expected;
    } cases[] = {
        {91, 4090, 49},  // 3999 behind: 97 ahead
        {4004, 5, -50},  // 3999 ahead: 97 behind
    };
    GameVars.Difficulty = 0;
    for (const Case& c : cases) {
        node.Heading = c.nodeHeading;
        CarAIs[0].Heading = c.heading;
        CarAIs[0].Lateral = node.TrackT;
        EXPECT_EQ(SteerAssist(0), c.expected) << c.heading << " on " << c.nodeHeading;
    }
}

TEST_F(AssistFixture, ThePitSideOfThePitStretchHasNoAssist) {
    PitEntryNode = &entry;
    PitExitNode = &exit;
    struct Case {
        int32_t entryS, exitS, entryT, distance, offset;
        int16_t aidMode;
    } cases[] = {
        {1000, 3000, 600, 2000, 513, 2},
        {1000, 3000, 600, 2000, 512, 1},
        {1000, 3000, 600, 2000, -600, 1},  // the track side
        {1000, 3000, -600, 2000, -513, 2},
        {1000, 3000, -600, 2000, -512, 1},
        {1000, 3000, -600, 2000, 600, 1},
        {1000, 3000, 0, 2000, -513, 2},  // an entry on the centre line: the pit side is negative
        {1000, 3000, 0, 2000, 513, 1},
        {1000, 3000, 600, 1000, 600, 0},  // the ends are not inside
        {1000, 3000, 600, 3000, 600, 0},
        {1000, 3000, 600, 999, 600, 0},
        {9000, 1000, 600, 500, 600, 2},  // across the start line
        {9000, 1000, 600, 9500, 600, 2},
        {9000, 1000, 600, 5000, 600, 0},
        {9000, 1000, 600, 9001, 600, 2},  // the ends across the start line are not inside
        {9000, 1000, 600, 9000, 600, 0},
        {9000, 1000, 600, 999, 600, 2},
        {9000, 1000, 600, 1000, 600, 0},
    };
    GameVars.Difficulty = 0;
    for (const Case& c : cases) {
        entry.TrackS = c.entryS;
        exit.TrackS = c.exitS;
        entry.TrackT = c.entryT;
        CarAIs[0].Distance = c.distance;
        Aim(0, c.offset);
        const int32_t a = SteerAssist(0);
        const char* where = c.aidMode == 2 ? "pit side" : "off it";
        EXPECT_EQ(PlayerRaceRecords[0].AidMode, c.aidMode)
            << where << " " << c.entryS << ".." << c.exitS << " at " << c.distance << " offset "
            << c.offset;
        if (c.aidMode == 2)
            EXPECT_EQ(a, 0) << c.distance << " " << c.offset;
        else
            EXPECT_NE(a, 0) << c.distance << " " << c.offset;
    }
}

// The aids the player chose act on the car: the steering assist is added to the steering, the
// braking aid presses the brake over the node's speed; a car going the wrong way has neither.
TEST_F(AssistFixture, TheAidsActWhenChosenAndTheCarGoesTheRightWay) {
    const AidCase cases[] = {
        {"both aids", 1, 1, 0, 94, true, true},
        {"at the node's speed", 1, 1, 0, 93, true, false},
        {"no aids", 0, 0, 0, 200, false, false},
        {"steering only", 1, 0, 0, 200, true, false},
        {"braking only", 0, 1, 0, 200, false, true},
        {"wrong way 9", 1, 1, 9, 200, true, true},
        {"wrong way 10", 1, 1, 10, 200, false, false},
    };
    for (const AidCase& c : cases) {
        CarBody& body = PlaceForAids(c);
        Cars[0].AccelHold = 120;  // no engine braking
        MenuPads[0] = 0;
        eventCount = 0;
        PadCarControl(0);
        EXPECT_EQ(body.Steering, c.steered ? 511 : 0) << c.what;
        EXPECT_EQ(Cars[0].BrakeHold, c.braked ? 1 : 0) << c.what;
        for (int32_t i = 0; i < eventCount; ++i)
            EXPECT_NE(events[i], 6) << c.what;  // not the player's own press
    }
}

TEST_F(AssistFixture, OnThePitSideTheAidsAreOff) {
    PitEntryNode = &entry;
    PitExitNode = &exit;
    entry.TrackS = 1000;
    exit.TrackS = 3000;
    entry.TrackT = 600;
    CarAIs[0].Distance = 2000;
    CarBody& body = Cars[0].Body;
    GameVars.Steering[0] = GameVars.Brakes[0] = 1;
    Aim(1000, 600);
    Roll(body, 200);
    Cars[0].AccelHold = 120;
    MenuPads[0] = 0;
    PadCarControl(0);
    EXPECT_EQ(PlayerRaceRecords[0].AidMode, 2);
    EXPECT_EQ(body.Steering, 0);
    EXPECT_EQ(Cars[0].BrakeHold, 0);
}

TEST_F(AssistFixture, TheJoysticksAidsBrakeAt3000AndSteer) {
    const AidCase cases[] = {
        {"both aids", 1, 1, 0, 94, true, true},
        {"at the node's speed", 1, 1, 0, 93, true, false},
        {"no aids", 0, 0, 0, 200, false, false},
        {"wrong way 10", 1, 1, 10, 200, false, false},
    };
    for (const AidCase& c : cases) {
        CarBody& body = PlaceForAids(c);
        HandsOffJoystick();
        JoystickCarControl(0);
        EXPECT_EQ(body.Steering, c.steered ? 511 : 0) << c.what;
        EXPECT_EQ(Cars[0].PedalState, c.braked ? 2 : 0) << c.what;
    }
}

// The joystick's braking aid presses the brake with exactly 3000, whatever the pedal reads; the
// physics step takes the brake on the front axle's slip word, which it starts from 0.
TEST_F(AssistFixture, TheJoysticksBrakingAidBrakesWithExactly3000) {
    struct Case {
        const char* what;
        uint16_t brakes;
        int32_t speed, pedal, brake;
    } cases[] = {
        {"the aid over the node's speed", 1, 94, 0, 3000},
        {"the aid over a pressed pedal", 1, 94, 250, 3000},
        {"no aid: the pedal alone", 0, 94, 188, 188 * 16},
        {"the aid at the node's speed", 1, 93, 0, 0},
    };
    for (const Case& c : cases) {
        const AidCase aid{c.what, 0, c.brakes, 0, c.speed, false, c.brake != 0};
        CarBody& body = PlaceForAids(aid);
        HandsOffJoystick();
        CurrentPads[0].Analogue[ANALOGUE_BRAKE] = static_cast<uint8_t>(c.pedal);
        JoystickCarControl(0);
        EXPECT_EQ(body.FrontLongSlip, c.brake) << c.what;
    }
}

// The pit lane's correction toward the line node uses the easy level's gains 2096 and 200 at
// every difficulty, with the offset measured from the body across the node's direction, and
// leaves the aid mode as it was.
TEST_F(AssistFixture, ThePitLaneCorrectionHasTheEasyGainsFromTheBodysPlace) {
    struct Case {
        int32_t dirX, dirZ;
        int32_t dx, dz;  // of the body from the node
        int32_t error;
        int32_t expected;
    } cases[] = {
        {0, 4096, 0, 0, 1000, 511},     // (1000 x 2096) >> 12
        {0, 4096, 0, 0, -2000, -1000},  // held at 1000
        {0, 4096, 1000, 0, 0, -49},     // o = 1000: (-1000 x 200) >> 12
        {0, 4096, 1000, 5000, 0, -49},  // along the node's direction does not count
        {0, 4096, -99, 0, 0, 0},        // the dead band
        {0, 4096, -1000, 0, 0, 43},     // (900 x 200) >> 12
        {4096, 0, 0, 1000, 0, 43},      // o = -(1000 x 4096) >> 12
        {0, 4096, 30000, 0, 0, -1000},  // held at 1000
        {0, 4096, 1000, 0, 1000, 511 - 49},
    };
    CarBody& body = Cars[0].Body;
    node.X = 5000;
    node.Z = 7000;
    for (uint16_t difficulty : {uint16_t{0}, uint16_t{2}}) {
        GameVars.Difficulty = difficulty;
        for (const Case& c : cases) {
            node.DirX = static_cast<int16_t>(c.dirX);
            node.DirZ = static_cast<int16_t>(c.dirZ);
            body.Position.x = node.X + c.dx;
            body.Position.y = node.Z + c.dz;
            CarAIs[0].Heading = static_cast<int16_t>(node.Heading + c.error);
            CarAIs[0].Lateral = node.TrackT + 7777;  // the driver's offset is not used
            PlayerRaceRecords[0].AidMode = 2;
            EXPECT_EQ(LineSteerCorrection(0), c.expected)
                << "difficulty " << difficulty << " at " << c.dx << ", " << c.dz << " error "
                << c.error;
            EXPECT_EQ(PlayerRaceRecords[0].AidMode, 2);
        }
    }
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
        {133, 14, 255, 128, 0, 0},                    // inside the dead zone; pedal below 15
        {228, 200, 0, 128 + 90 * 128 / 100, 255, 0},  // full travel
        {0, 105, 0, 128 - 115, 128, 0},               // held at the maximum; half the pedal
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

// The calibration maps a packet's three analogue values and nothing else: the packet after it in
// a table (the two players' packets, say) stays as it was.
TEST(AnalogueCalibrate, TouchesOnlyItsOwnPacketsThreeValues) {
    GameVars = GameVarsBlock{};
    GameVars.AnalogTwist[0] = 100;
    GameVars.AnalogOrig[0] = 10;
    GameVars.AnalogAcc[0] = 200;
    GameVars.AnalogBrk[0] = 200;
    PadPacket pads[2] = {};
    for (PadPacket& pad : pads) {
        pad = Pad(PAD_FACE_DOWN, PAD_TYPE_ANALOGUE);
        pad.Analogue[0] = 200;
        pad.Analogue[1] = 150;
        pad.Analogue[2] = 100;
    }
    const PadPacket second = pads[1];
    const PadPacket first = pads[0];
    AnalogueCalibrate(pads[0], 0);
    EXPECT_EQ(std::memcmp(&pads[1], &second, sizeof second), 0);
    EXPECT_EQ(std::memcmp(&pads[0], &first, offsetof(PadPacket, Analogue)), 0);
}

// Player 1's car on the road at this heading, with damage on, a full tank, a fresh driver,
// both players racing and no button held.
CarBody& PlaceWallTestCar(int32_t heading) {
    CarBody& body = PlaceTestCar(0, 1, 3, heading);
    GameVars.Damage = 1;
    Cars[0].Fuel = 50 << 16;
    CarAIs[0] = CarAI{};
    for (PlayerRaceRecord& r : PlayerRaceRecords) {
        r = PlayerRaceRecord{};
        r.Racing = 1;
    }
    CurrentPads[0] = Pad(0);
    return body;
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
        CarBody& body = PlaceWallTestCar(c.heading);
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

// Only a hit more square than 2500 of 4096 takes a wing: at exactly 2500 the car scrapes along
// the wall, either way round. The car drives at 420 along its forward axis into the wall along
// +z; the headings are those at which the axis meets the wall's normal, after the step's own
// turn, at exactly 2500 and at the next value the step gives.
TEST(ControlWallHit, AHitAtExactly2500ScrapesAndOneSquarerTakesTheWing) {
    testing_support::InstalledTrack track{FlatRoad(true)};
    GameRecord record{};
    GameRecord* saved = Record;
    Record = &record;
    struct Case {
        const char* what;
        int32_t heading, speed;
        int32_t a;  // the forward axis along the wall's normal
        bool front, rear;
    } cases[] = {
        {"forwards at 2500", 541, 420, -2500, false, false},
        {"forwards at 2504", 540, 420, -2504, true, false},
        {"forwards, turned the other way, at 2499", 3555, 420, -2499, false, false},
        {"forwards, turned the other way, at 2502", 3556, 420, -2502, true, false},
        {"backwards at 2500", 2589, -420, 2500, false, false},
        {"backwards at 2504", 2588, -420, 2504, false, true},
        {"backwards, turned the other way, at 2500", 1507, -420, 2500, false, false},
        {"backwards, turned the other way, at 2503", 1508, -420, 2503, false, true},
    };
    for (const Case& c : cases) {
        CarBody& body = PlaceWallTestCar(c.heading);
        ScrapeAngle = 12345;
        bool hit = false;
        for (int step = 0; step < 20 && !hit; ++step) {
            const int32_t vx = body.Rotation[0][2] * c.speed / 4096;
            const int32_t vz = body.Rotation[1][2] * c.speed / 4096;
            body.Velocity64 = {vx * 64, vz * 64, 0};
            body.Velocity = {vx, vz, 0};
            body.Speed = c.speed;
            PhysicsFrameReset();
            ControlPlayerCar(0);
            hit = (body.ContactFlags & CONTACT_TAKE_VELOCITY) != 0;
        }
        ASSERT_TRUE(hit) << c.what;
        ASSERT_EQ((body.Rotation[0][2] * WallScratch.Normal.x +
                   body.Rotation[1][2] * WallScratch.Normal.y) >>
                      12,
                  c.a)
            << c.what;
        EXPECT_EQ(Cars[0].FrontWingDamage > 0, c.front) << c.what;
        EXPECT_EQ(Cars[0].RearWingDamage > 0, c.rear) << c.what;
        EXPECT_EQ(ScrapeAngle != 12345, !c.front && !c.rear) << c.what;
    }
    Record = saved;
}

// Car 0 waiting on the grid with fuel in it, no button pressed and nobody racing yet.
CarBody& WaitingOnTheGrid() {
    CarBody& body = PlaceTestCar(0, 1, 1, 0);
    Cars[0].Fuel = 50 << 16;
    CarAIs[0] = CarAI{};
    for (PlayerRaceRecord& r : PlayerRaceRecords) r = PlayerRaceRecord{};
    CurrentPads[0] = Pad(0);
    MenuPads[0] = 0;
    return body;
}

// Car 0 on the grid of a road of two sections, under a game record of its own.
class ControlOnTheGrid : public testing::Test {
protected:
    void TearDown() override { Record = savedRecord_; }
    // Installs `road`, waits car 0 on the grid on its first section, then moves it to (x, y) and
    // controls it once.
    void ControlFromTheFirstSection(const tools::TrackDataBuilder& road, int32_t x, int32_t y) {
        track_.reset();
        track_.emplace(road);
        record_ = GameRecord{};
        Record = &record_;
        ASSERT_EQ(TrackSections.Count, 2);
        CarBody& waiting = WaitingOnTheGrid();
        ASSERT_EQ(waiting.BodyLocator.Section, &TrackSections.Sections[0]);
        waiting.Position.x = x;
        waiting.Position.y = y;
        PadCarControl(0);
    }
    const CarBody& body = Cars[0].Body;

private:
    std::optional<testing_support::InstalledTrack> track_;
    GameRecord record_{};
    GameRecord* savedRecord_ = Record;
};

// A car waiting on the grid whose locator is still on the first section is put on the section
// whose origin lies nearest it, and on that section's ground. Here a second section lies 500
// above the far half of the road, its origin at (0, 2048), and the car stands under it at
// z = 3000: nearer that origin than the road's own.
TEST_F(ControlOnTheGrid, ACarWaitingOnTheFirstSectionIsPutOnTheNearestOne) {
    tools::TrackDataBuilder road = FlatRoad(false);
    tools::PieceOptions options;
    options.width = 2048;
    road.AddRectangle(0, 2048, -1024, 0, 1024, 2048, -500, options);
    ASSERT_NO_FATAL_FAILURE(ControlFromTheFirstSection(road, 100, 3000));
    EXPECT_EQ(body.BodyLocator.Section, &TrackSections.Sections[1]);
    for (const SurfaceLocator& wheel : body.WheelLocators)
        EXPECT_EQ(wheel.Section, &TrackSections.Sections[1]);
    EXPECT_EQ(body.Position.z, -500);
}

// The nearest section is found on coordinates divided by 256: ((dx >> 8)^2 + (dz >> 8)^2), the
// first section kept on a tie. The car waits at (1000, 100), 3 x 256 and a bit across from the
// road's origin; a second section lies over the road 500 up, its origin along x beyond the car.
TEST_F(ControlOnTheGrid, TheNearestSectionIsMeasuredIn256s) {
    struct Case {
        int32_t originX;  // of the second section, at z = 100
        int32_t section;
    } cases[] = {
        {1512, 1},  // 512 beyond: 2 against 3
        {1640, 0},  // 640 beyond: 3 against 3, the first kept
    };
    for (const Case& c : cases) {
        tools::TrackDataBuilder road = FlatRoad(false);
        tools::PieceOptions options;
        options.width = 2048;
        road.AddRectangle(c.originX, 100, -1024 - c.originX, -100, 1024 - c.originX, 3996, -500,
                          options);
        ASSERT_NO_FATAL_FAILURE(ControlFromTheFirstSection(road, 1000, 100));
        EXPECT_EQ(body.BodyLocator.Section, &TrackSections.Sections[c.section]) << c.originX;
        EXPECT_EQ(body.Position.z, c.section == 1 ? -500 : 0) << c.originX;
    }
}
