// The headless joystick: plugged in and out by the test, read as scripted, failing on request.
#include "host/headless/joystick_controls.h"
#include "host/joystick.h"

#include <gtest/gtest.h>

namespace {

// These tests drive the headless joystick through its controls and check what the game-facing
// calls then report. ScriptJoystick plugs in a stick with given caps, the Set calls change what
// later reads return, and RemoveScriptedJoystick unplugs it. The stick and the failure switch are
// global, so the fixture resets both before and after each test.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::RemoveScriptedJoystick();
        host::FailJoystickReads(false);
    }
    void TearDown() override {
        host::RemoveScriptedJoystick();
        host::FailJoystickReads(false);
    }
};

TEST_F(JoystickTest, NoJoystickUntilOneIsPluggedIn) {
    host::JoystickCaps caps{};
    host::JoystickReading reading{};
    EXPECT_EQ(host::JoystickCount(), 0);
    EXPECT_FALSE(host::GetJoystickCaps(caps));
    EXPECT_FALSE(host::ReadJoystick(reading));
}

TEST_F(JoystickTest, APluggedInStickReadsCentredThenAsScripted) {
    host::JoystickCaps caps = host::StandardJoystickCaps();
    caps.axisMin[host::JOY_AXIS_Y] = 1000;
    caps.axisMax[host::JOY_AXIS_Y] = 3000;
    host::ScriptJoystick(caps);
    EXPECT_EQ(host::JoystickCount(), 1);

    host::JoystickCaps got{};
    ASSERT_TRUE(host::GetJoystickCaps(got));
    EXPECT_EQ(got.axisMax[host::JOY_AXIS_X], host::JOY_AXIS_MAX);
    EXPECT_EQ(got.axisMin[host::JOY_AXIS_Y], 1000u);
    EXPECT_EQ(got.buttons, 8u);
    EXPECT_TRUE(got.pov);

    host::JoystickReading reading{};
    ASSERT_TRUE(host::ReadJoystick(reading));
    EXPECT_EQ(reading.axis[host::JOY_AXIS_X], host::JOY_AXIS_CENTRE);
    // An untouched axis rests midway in its own range: (1000 + 3000) / 2 = 2000.
    EXPECT_EQ(reading.axis[host::JOY_AXIS_Y], 2000u);
    EXPECT_EQ(reading.buttons, 0u);
    EXPECT_EQ(reading.pov, host::JOY_POV_CENTRED);

    host::SetJoystickAxis(host::JOY_AXIS_R, 12);
    host::SetJoystickAxis(host::JOY_AXIS_COUNT, 99);  // no such axis: ignored
    // One bit per button, so 0x05 holds buttons 0 and 2 down.
    host::SetJoystickButtons(0x05);
    host::SetJoystickPov(27000);
    ASSERT_TRUE(host::ReadJoystick(reading));
    EXPECT_EQ(reading.axis[host::JOY_AXIS_R], 12u);
    EXPECT_EQ(reading.buttons, 0x05u);
    EXPECT_EQ(reading.pov, 27000u);
}

TEST_F(JoystickTest, ReadsFailOnRequestAndAfterUnplugging) {
    host::ScriptJoystick(host::StandardJoystickCaps());
    host::JoystickReading reading{};
    // The switch makes reads fail while the stick stays plugged in, and turning it off restores
    // them without scripting the stick again.
    host::FailJoystickReads(true);
    EXPECT_FALSE(host::ReadJoystick(reading));
    host::FailJoystickReads(false);
    EXPECT_TRUE(host::ReadJoystick(reading));
    // The failure switch is already off, so this refusal comes from the missing stick alone.
    host::RemoveScriptedJoystick();
    EXPECT_FALSE(host::ReadJoystick(reading));
    EXPECT_EQ(host::JoystickCount(), 0);
}

}  // namespace
