// The keyboard device: its start-up steps, reads only while acquired, loses its input with the
// window's focus, and can be refused or made to fail by a test.
#include "host/keyboard.h"

#include <gtest/gtest.h>

#include "host/headless/headless.h"
#include "host/headless/keyboard_controls.h"
#include "host/host.h"

namespace {

// These tests walk the keyboard device through its states: created, given a data format, acquired,
// read, and then released or lost. The device and the key state are separate globals, so the
// fixture resets both around each test. ResetKeyboardDevice leaves a device that already has its
// format, which is why most tests can acquire at once. The Fail calls arm errors that stand in for
// a device that refuses.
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
    // One byte per scan code, 0x80 for a key held down. The fixture is built anew for each test,
    // so it starts out all zero.
    uint8_t state[256] = {};
};

TEST_F(KeyboardTest, TheDeviceReadsTheKeysOnlyWhileAcquired) {
    host::SetKeyDown(0x1E, true);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    // The key is already down, but a refused read leaves its byte at zero.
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
    // The first read after the loss reports it and uses it up; from then on the device is simply
    // not acquired.
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::InputLost);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    // This refusal lasts until it is switched off, unlike the counted failures of
    // FailKeyboardCall.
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
    // Losing focus has the same effect on the device as LoseKeyboardInput above.
    host::headless::SimulateFocus(false);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::InputLost);
    host::headless::SimulateFocus(true);
    ASSERT_TRUE(host::AcquireKeyboard());
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::Ok);
}

TEST_F(KeyboardTest, TheHostStopLetsGoOfTheDevice) {
    ASSERT_TRUE(host::AcquireKeyboard());
    // Armed before the stop to show that host::Stop clears the refusal too; otherwise the last
    // acquire would fail.
    host::FailKeyboardAcquire(true);
    host::Stop();
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    EXPECT_TRUE(host::AcquireKeyboard());
}

TEST_F(KeyboardTest, ANewDeviceNeedsItsDataFormatBeforeItCanBeAcquired) {
    host::InputResult result = host::DI_OK;
    // Creating the service drops the ready device that SetUp left, so the acquire below finds
    // none.
    ASSERT_EQ(host::CreateInputService(), host::DI_OK);
    EXPECT_FALSE(host::AcquireKeyboard(&result));
    EXPECT_EQ(result, host::DIERR_NOTINITIALIZED);
    ASSERT_EQ(host::CreateKeyboardDevice(), host::DI_OK);
    EXPECT_FALSE(host::AcquireKeyboard(&result));
    // The error tells the two missing steps apart: DIERR_NOTINITIALIZED without a device,
    // DIERR_INVALIDPARAM for a device without a format.
    EXPECT_EQ(result, host::DIERR_INVALIDPARAM);
    ASSERT_EQ(host::SetKeyboardDataFormat(), host::DI_OK);
    host::KeyboardCaps caps;
    ASSERT_EQ(host::GetKeyboardCaps(caps), host::DI_OK);
    EXPECT_EQ(caps.flags, host::DIDC_ATTACHED);
    EXPECT_EQ(caps.deviceType, host::DIDEVTYPE_KEYBOARD);
    EXPECT_GT(caps.buttons, 100u);
    EXPECT_TRUE(host::AcquireKeyboard(&result));
    EXPECT_EQ(result, host::DI_OK);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::Ok);

    // Released, there is nothing to read or acquire until a new device is made.
    host::ReleaseKeyboardDevice();
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    EXPECT_FALSE(host::AcquireKeyboard(&result));
    EXPECT_EQ(result, host::DIERR_NOTINITIALIZED);
    EXPECT_EQ(host::SetKeyboardDataFormat(), host::DIERR_NOTINITIALIZED);
}

// A valid level has exactly one of exclusive and nonexclusive, and exactly one of foreground and
// background. The third case leaves out the second pair, the fourth sets both flags of the first,
// and zero has neither.
TEST_F(KeyboardTest, CooperativeLevelsTakeOneOfEachPair) {
    const struct {
        uint32_t flags;
        host::InputResult result;
    } cases[] = {
        {host::DISCL_NONEXCLUSIVE | host::DISCL_FOREGROUND, host::DI_OK},
        {host::DISCL_EXCLUSIVE | host::DISCL_BACKGROUND, host::DI_OK},
        {host::DISCL_NONEXCLUSIVE, host::DIERR_INVALIDPARAM},
        {host::DISCL_EXCLUSIVE | host::DISCL_NONEXCLUSIVE | host::DISCL_FOREGROUND,
         host::DIERR_INVALIDPARAM},
        {0, host::DIERR_INVALIDPARAM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::SetKeyboardCooperativeLevel(0, c.flags), c.result) << c.flags;
}

TEST_F(KeyboardTest, AnArmedFailureAnswersItsCallsAndThenWearsOff) {
    // The count of 2 covers the next two SetKeyboardDataFormat calls, and the third succeeds.
    // Creating the device in between neither uses up the failure nor clears it.
    host::FailKeyboardCall(host::KeyboardCall::SetDataFormat, host::DIERR_GENERIC, 2);
    ASSERT_EQ(host::CreateKeyboardDevice(), host::DI_OK);
    EXPECT_EQ(host::SetKeyboardDataFormat(), host::DIERR_GENERIC);
    EXPECT_EQ(host::SetKeyboardDataFormat(), host::DIERR_GENERIC);
    EXPECT_FALSE(host::AcquireKeyboard());  // the failed calls set no format
    EXPECT_EQ(host::SetKeyboardDataFormat(), host::DI_OK);
    EXPECT_TRUE(host::AcquireKeyboard());

    // A failed device creation leaves no device; the host's reset brings one back.
    host::FailKeyboardCall(host::KeyboardCall::CreateDevice, host::DIERR_OUTOFMEMORY);
    EXPECT_EQ(host::CreateKeyboardDevice(), host::DIERR_OUTOFMEMORY);
    EXPECT_EQ(host::ReadKeyboardDevice(state), host::KeyboardStatus::NotAcquired);
    EXPECT_FALSE(host::AcquireKeyboard());
    // The reset gives back a device with its format set, so the acquire works without the start-up
    // steps.
    host::ResetKeyboardDevice();
    EXPECT_TRUE(host::AcquireKeyboard());
}

}  // namespace
