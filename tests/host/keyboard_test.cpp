// The keyboard device: reads only while acquired, loses its input with the window's focus, and
// can be refused by a test.
#include "host/keyboard.h"

#include <gtest/gtest.h>

#include "host/headless/headless.h"
#include "host/host.h"

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetKeyboardDevice();
        host::ClearKeyState();
    }
    void TearDown() override {
        host::ResetKeyboardDevice();
        host::ClearKeyState();
    }
    uint8_t state[256] = {};
};

TEST_F(KeyboardTest, TheDeviceReadsTheKeysOnlyWhileAcquired) {
    host::SetKeyDown(0x1E, true);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    EXPECT_EQ(state[0x1E], 0);
    ASSERT_TRUE(host::AcquireKeyboard());
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::Ok);
    EXPECT_EQ(state[0x1E], 0x80);
    host::UnacquireKeyboard();
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
}

TEST_F(KeyboardTest, LostInputIsReportedOnceAndNeedsAnotherAcquire) {
    ASSERT_TRUE(host::AcquireKeyboard());
    host::LoseKeyboardInput();
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::InputLost);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    host::FailKeyboardAcquire(true);
    EXPECT_FALSE(host::AcquireKeyboard());
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    host::FailKeyboardAcquire(false);
    EXPECT_TRUE(host::AcquireKeyboard());
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::Ok);
}

TEST_F(KeyboardTest, LosingTheWindowFocusLosesTheKeyboard) {
    host::headless::SimulateFocus(true);
    ASSERT_TRUE(host::AcquireKeyboard());
    host::headless::SimulateFocus(false);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::InputLost);
    host::headless::SimulateFocus(true);
    ASSERT_TRUE(host::AcquireKeyboard());
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::Ok);
}

TEST_F(KeyboardTest, TheHostStopLetsGoOfTheDevice) {
    ASSERT_TRUE(host::AcquireKeyboard());
    host::FailKeyboardAcquire(true);
    host::Stop();
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    EXPECT_TRUE(host::AcquireKeyboard());
}

}  // namespace
