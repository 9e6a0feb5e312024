// A game controller on the headless host drives a car as an analogue joystick: the stick
// steers, the triggers are the accelerator and the brake, and pulling it out lifts both.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/headless/joystick_controls.h"
#include "host/joystick.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/game_vars_block.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "tests/support/car.h"
#include "tests/support/input_state.h"

namespace {

struct ControllerDriveTest : testing::Test {
    testing_support::InstalledTrack track{testing_support::FlatRoad(false)};
    GameRecord record{};
    GameRecord* savedRecord = Record;

    void SetUp() override {
        record.RandomSeed = 99;
        Record = &record;
        testing_support::PlaceTestCar(0, 1, 1, 0);
        Car& car = Cars[0];
        car.Controller = car.PlayerSlot = 0;
        car.Fuel = 50 << 16;
        car.TyreCondition = 819200;
        car.TyreType = 1;
        for (PlayerRaceRecord& r : PlayerRaceRecords) {
            r = PlayerRaceRecord{};
            r.Racing = 1;
        }
        ResetRaceClock();

        testing_support::ResetTickInputs();
        ProgramPhase = PHASE_RACE;
        SetReplayMode(REPLAY_OFF, 1);
        host::RemoveScriptedJoystick();
        host::ScriptJoystick(host::ControllerJoystickCaps());
        InitDirectInput();
        JoyType = JOY_ANALOGUE;  // chosen on the controller screen
        ResetInputQueue();
    }
    void TearDown() override {
        host::RemoveScriptedJoystick();
        Record = savedRecord;
    }

    // One tick of the controller as it is held, and the race step that takes its slot.
    void Step() {
        VBLTick();
        ASSERT_EQ(RunInputFrames(+[] { ControlPlayerCar(0); }), 1);
    }
    void Hold(uint32_t x, uint32_t accelerator, uint32_t brake) {
        host::SetJoystickAxis(host::JOY_AXIS_X, x);
        host::SetJoystickAxis(host::JOY_AXIS_RIGHT_TRIGGER, accelerator);
        host::SetJoystickAxis(host::JOY_AXIS_LEFT_TRIGGER, brake);
    }
};

TEST_F(ControllerDriveTest, TheStickSteersAndTheTriggersDrive) {
    ASSERT_EQ(ControlMode.load(), CONTROL_JOYSTICK);
    struct Case {
        const char* name;
        uint32_t x, accelerator, brake;
        int32_t steering;  // positive to the left
        uint16_t pedal;    // Car.PedalState: 1 accelerating, 2 braking, 0 neither
    };
    const Case cases[] = {
        {"accelerator floored, stick full left", 0, 65535, 0, 2522, 1},
        {"accelerator half way, stick full right", 65535, 32768, 0, -2522, 1},
        {"at rest", 32767, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Hold(c.x, c.accelerator, c.brake);
        Step();
        EXPECT_EQ(Cars[0].Body.Steering, c.steering) << c.name;
        EXPECT_EQ(Cars[0].PedalState, c.pedal) << c.name;
    }
    // The accelerator's travel is the throttle (the car keeps it as AccelHold).
    Hold(32767, 65535, 0);
    Step();
    EXPECT_EQ(Cars[0].AccelHold, 4096);
    Hold(32767, 32768, 0);
    Step();
    EXPECT_EQ(Cars[0].AccelHold, 128 * 16);

    // Rolling, the left trigger brakes.
    Hold(32767, 65535, 0);
    for (int i = 0; i < 10; ++i) Step();
    const int32_t speed = Cars[0].Body.Speed;
    ASSERT_GT(speed, 0);
    Hold(32767, 0, 65535);
    Step();
    EXPECT_EQ(Cars[0].PedalState, 2);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_LT(Cars[0].Body.Speed, speed);
}

TEST_F(ControllerDriveTest, PullingItOutMidRaceLiftsThePedals) {
    Hold(32767, 65535, 0);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(Cars[0].PedalState, 1);
    const int32_t speed = Cars[0].Body.Speed;
    ASSERT_GT(speed, 0);

    host::RemoveScriptedJoystick();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_NE(Cars[0].PedalState, 1);  // no throttle, whatever the trigger read last
    EXPECT_LT(Cars[0].Body.Speed, speed + 1);
}

}  // namespace
