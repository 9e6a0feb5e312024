// Keyboard, joystick and key presets: the local packet each control gives, the joystick's
// calibration and mappings, the key services, and the hidden-mode detector.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/headless/joystick_controls.h"
#include "host/headless/keyboard_controls.h"
#include "host/host.h"
#include "host/joystick.h"
#include "host/keyboard.h"
#include "platform/control_words.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"
#include "tests/support/support.h"

namespace {

// Fixture for the tests that drive the tick through the headless host. A test scripts keys and a
// joystick on the host side, runs VBLTick through TickPressed, and then looks at LocalPads[0] or
// at the shared control words such as ControlMode and KeyboardAcquired. Those words and the host's
// scripted devices are globals that outlive a test, so SetUp puts them back to a digital pad on
// preset 0 in a race. InitDirectInput is not part of SetUp: a test that wants a calibrated
// joystick must script it first and run the start-up afterwards.
class InputTest : public ::testing::Test {
protected:
    // Some tests call this again inside their case loops to begin each row from the same state. It
    // does not empty messages, so those loops clear the list themselves.
    void SetUp() override {
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        host::RemoveScriptedJoystick();
        host::FailJoystickReads(false);
        testing_support::ResetTickInputs();
        ProgramPhase = PHASE_RACE;
        JoyType = JOY_DIGITAL;
        SelectKeyPreset(0);
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
    }
    // The sink holds the address of this fixture's messages, so it has to be unhooked before the
    // fixture is destroyed; text printed later would otherwise be written through a dangling
    // pointer.
    void TearDown() override {
        host::SetDebugSink(nullptr, nullptr);
        host::ClearKeyState();
        host::RemoveScriptedJoystick();
    }

    // One tick with these keys held; the pressed buttons of the local packet.
    uint16_t TickPressed(std::initializer_list<uint8_t> keys) {
        // Clearing first makes the list the whole keyboard state, so a key from an earlier tick
        // cannot linger. The joystick's scripted state is left as it is and still counts in this
        // tick.
        host::ClearKeyState();
        for (uint8_t key : keys) host::SetKeyDown(key, true);
        VBLTick();
        // Buttons are active low: an idle pad reads 0xFFFF and a pressed button clears its bit.
        // Inverting gives 0 for nothing pressed; the cast drops the high bits that ~ sets when it
        // promotes to int.
        return static_cast<uint16_t>(~LocalPads[0].Load().Buttons);
    }

    // A plain stick plugged in and calibrated by the start-up.
    void PlugInStick() {
        // The stick must exist before InitDirectInput runs, because the start-up looks for it and
        // measures its centre then.
        host::ScriptJoystick(host::StandardJoystickCaps());
        InitDirectInput();
    }

    std::vector<std::string> messages;
};

// Each row holds a single key, so the whole button word is compared and a key that pressed an
// extra button would fail too. The same key changes meaning with the preset: KEY_A is
// PAD_FACE_DOWN in preset 0, PAD_R2 in 2 and PAD_DOWN in 3.
TEST_F(InputTest, EachPresetTurnsItsKeysIntoPadButtons) {
    struct Case {
        uint32_t preset;
        uint8_t key;
        uint16_t pressed;
    };
    const Case cases[] = {
        {0, KEY_UP, PAD_UP},
        {0, KEY_A, PAD_FACE_DOWN},
        {0, KEY_X, PAD_L2},
        {1, KEY_T, PAD_UP},
        {1, KEY_SLASH, PAD_DOWN},
        {1, KEY_PERIOD, PAD_RIGHT},
        {2, KEY_LCONTROL, PAD_FACE_DOWN},
        {2, KEY_LMENU, PAD_FACE_LEFT},
        {2, KEY_A, PAD_R2},
        {3, KEY_A, PAD_DOWN},
        {3, KEY_UP, PAD_FACE_DOWN},
        {4, KEY_UP, PAD_UP | PAD_R2},  // one key, two buttons
        {4, KEY_DOWN, PAD_L2},
        {5, KEY_TAB, PAD_DOWN},
        {5, KEY_Q, PAD_FACE_DOWN},
        {5, KEY_COMMA, PAD_L2},
        {6, KEY_Z, PAD_LEFT},
        {6, KEY_L, PAD_FACE_DOWN},
        {7, KEY_C, PAD_RIGHT},
        {7, KEY_M, PAD_L2},
        {7, KEY_SPACE, PAD_FACE_RIGHT},
        {7, KEY_LSHIFT, PAD_FACE_UP},
        {7, KEY_RETURN, 0},  // the menus' key means nothing in a race
    };
    for (const Case& c : cases) {
        SelectKeyPreset(c.preset);
        EXPECT_EQ(TickPressed({c.key}), c.pressed)
            << "preset " << c.preset << " key " << int{c.key};
    }
}

// The valid presets are 0 to 7. Selecting 8 must leave preset 5 in force, which shows because TAB
// still gives PAD_DOWN.
TEST_F(InputTest, PresetNumbersOutsideTheTableKeepTheBindings) {
    SelectKeyPreset(5);
    SelectKeyPreset(8);
    EXPECT_EQ(TickPressed({KEY_TAB}), PAD_DOWN);
}

TEST_F(InputTest, MenuKeysReplaceTheBindingsAndFixedKeysWorkInEveryMode) {
    struct Case {
        int32_t menus;
        uint8_t key;
        uint16_t pressed;
        // Expected AnalogueBits. The four extra keys are reported there and not in the button
        // word, so INSERT gives pressed 0 and extra 1.
        uint16_t extra;
    };
    const Case cases[] = {
        {1, KEY_UP, PAD_UP, 0},
        {1, KEY_DOWN, PAD_DOWN, 0},
        {1, KEY_LEFT, PAD_LEFT, 0},
        {1, KEY_RIGHT, PAD_RIGHT, 0},
        {1, KEY_RETURN, PAD_FACE_DOWN, 0},
        {1, KEY_A, 0, 0},  // a binding of preset 0, not a menu key
        {1, KEY_ESCAPE, PAD_START, 0},
        {0, KEY_ESCAPE, PAD_START, 0},
        {0, KEY_PRIOR, PAD_R1, 0},
        {1, KEY_NEXT, PAD_L1, 0},
        // The extra buttons' bits: 1 INSERT, 2 DELETE, 4 HOME, 8 END.
        {0, KEY_INSERT, 0, 1},
        {0, KEY_DELETE, 0, 2},
        {1, KEY_HOME, 0, 4},
        {1, KEY_END, 0, 8},
    };
    for (const Case& c : cases) {
        // Set before the tick, since the tick picks the bindings or the menu keys by this word.
        // ESCAPE appears with both values to show that it does not depend on it.
        MenuInputMode = c.menus;
        EXPECT_EQ(TickPressed({c.key}), c.pressed) << "menus " << c.menus << " key " << int{c.key};
        EXPECT_EQ(uint16_t{LocalPads[0].Load().AnalogueBits}, c.extra) << "key " << int{c.key};
    }
}

TEST_F(InputTest, TheLocalPacketIsAPresentDigitalPad) {
    VBLTick();
    const PadPacket pad = LocalPads[0].Load();
    EXPECT_EQ(pad.Status, PAD_STATUS_PRESENT);
    EXPECT_EQ(PadType(pad), PAD_TYPE_DIGITAL);
    // All sixteen bits set is the active-low form of no button pressed.
    EXPECT_EQ(uint16_t{pad.Buttons}, 0xFFFF);
}

TEST_F(InputTest, NoLocalControlRaisesTheAbortRequest) {
    // Escape gives START, but nothing on this machine gives SELECT.
    PlugInStick();
    // Buttons 1 to 8 all down. Together with the three fixed keys this covers the controls a plain
    // stick and the keyboard could add, and SELECT must still be missing. The abort request needs
    // SELECT and START together.
    host::SetJoystickButtons(0xFF);
    EXPECT_EQ(TickPressed({KEY_ESCAPE, KEY_PRIOR, KEY_NEXT}) & PAD_SELECT, 0);
    EXPECT_EQ(AbortRequest.load(), 0u);
}

// Checks what calibration derives from a standard stick at rest, and that a centred stick makes
// the start-up switch ControlMode to the joystick by itself.
TEST_F(InputTest, StartUpCalibratesACentredStickAndChoosesIt) {
    PlugInStick();
    EXPECT_EQ(JoystickPresent.load(), 1u);
    EXPECT_EQ(ControlMode.load(), CONTROL_JOYSTICK);
    EXPECT_EQ(JoyType.load(), JOY_DIGITAL);
    EXPECT_EQ(MenuInputMode.load(), 0);
    EXPECT_EQ(KeyboardAcquired.load(), 1u);
    EXPECT_EQ(JoyMin[0], 0u);
    EXPECT_EQ(JoyRange[0], 65535u);
    // With a range of 65535 the centre is 65535 / 2 = 32767 and the dead zone 65535 / 8 = 8191,
    // both rounded down. The tables of axis positions in the later tests are built on these two
    // numbers.
    EXPECT_EQ(JoyCentre[0], 32767u);
    EXPECT_EQ(JoyDeadZone[0], 8191u);
    // The X scale maps the full travel onto 256 steps for steering. The Y scale is twice that, so
    // half the travel, from the centre to one end, covers a whole pedal.
    EXPECT_FLOAT_EQ(JoyScale[0], 256.0f / 65535.0f);
    EXPECT_FLOAT_EQ(JoyScale[1], 512.0f / 65535.0f);
}

// A stick is accepted at start-up only if both axes rest within the dead zone. The limit is
// inclusive: 8191 away from the centre passes and 8192 does not.
TEST_F(InputTest, AStickOffCentreOrMissingAtStartUpLeavesTheKeyboard) {
    struct Case {
        const char* name;
        bool plugged;
        uint32_t x, y;
    };
    const Case cases[] = {
        {"missing", false, 32767, 32767},
        {"pushed right", true, 32767 + 8192, 32767},
        {"pulled back", true, 32767, 65535},
        {"at the edge of the dead zone", true, 32767 - 8191, 32767 + 8191},
    };
    for (const Case& c : cases) {
        host::RemoveScriptedJoystick();
        if (c.plugged) {
            host::ScriptJoystick(host::StandardJoystickCaps());
            host::SetJoystickAxis(host::JOY_AXIS_X, c.x);
            host::SetJoystickAxis(host::JOY_AXIS_Y, c.y);
        }
        // Preset to the joystick so that a start-up which merely left the mode alone would fail
        // the rows that expect the keyboard.
        ControlMode = CONTROL_JOYSTICK;
        InitDirectInput();
        // Only the last row counts as centred, and it is picked out by its name, so renaming that
        // row means changing this string as well.
        const bool centred = c.plugged && std::string(c.name) == "at the edge of the dead zone";
        EXPECT_EQ(JoystickPresent.load(), centred ? 1u : 0u) << c.name;
        EXPECT_EQ(ControlMode.load(), centred ? CONTROL_JOYSTICK : CONTROL_KEYBOARD) << c.name;
    }
}

TEST_F(InputTest, AStickThatCannotBeReadAtStartUpLeavesTheKeyboard) {
    host::ScriptJoystick(host::StandardJoystickCaps());  // centred
    // The stick is present and centred, so the failing read is the only reason left for the
    // start-up to turn it down.
    host::FailJoystickReads(true);
    ControlMode = CONTROL_JOYSTICK;
    InitDirectInput();
    host::FailJoystickReads(false);
    EXPECT_EQ(JoystickPresent.load(), 0u);
    EXPECT_EQ(ControlMode.load(), CONTROL_KEYBOARD);
}

TEST_F(InputTest, StartUpSelectsPresetZero) {
    // Preset 3 makes KEY_UP a PAD_FACE_DOWN, while preset 0 makes it PAD_UP, so the result tells
    // which one is in force after the start-up.
    SelectKeyPreset(3);
    InitDirectInput();
    EXPECT_EQ(TickPressed({KEY_UP}), PAD_UP);
}

// A digital pad turns the stick into four directions and passes on buttons 1 to 8. No keys are
// held, so what is pressed comes from the joystick alone.
TEST_F(InputTest, JoystickAsDigitalPad) {
    PlugInStick();
    struct Case {
        const char* name;
        int32_t phase;
        uint32_t buttons;
        uint32_t x, y;
        uint16_t pressed;
    };
    constexpr uint32_t C = 32767;
    // A direction needs more than 8191 away from the centre: 32767 + 8191 = 40958 presses nothing
    // and 40959 presses PAD_RIGHT. In the menus button 2 also gives START, but only when it is
    // down alone; 0x06, buttons 2 and 3, gives no START.
    const Case cases[] = {
        {"button 1", PHASE_RACE, 0x01, C, C, PAD_FACE_DOWN},
        {"buttons 1 and 2", PHASE_RACE, 0x03, C, C, PAD_FACE_DOWN | PAD_FACE_LEFT},
        {"button 3", PHASE_RACE, 0x04, C, C, PAD_FACE_RIGHT},
        {"button 4", PHASE_RACE, 0x08, C, C, PAD_FACE_UP},
        {"button 5", PHASE_RACE, 0x10, C, C, PAD_R1},
        {"button 6", PHASE_RACE, 0x20, C, C, PAD_L1},
        {"button 7", PHASE_RACE, 0x40, C, C, PAD_L2},
        {"button 8", PHASE_RACE, 0x80, C, C, PAD_R2},
        {"button 9", PHASE_RACE, 0x100, C, C, 0},
        {"button 2 in a race", PHASE_RACE, 0x02, C, C, PAD_FACE_LEFT},
        {"button 2 in the menus", PHASE_FRONT_END, 0x02, C, C, PAD_FACE_LEFT | PAD_START},
        {"buttons 2 and 3 in the menus", PHASE_FRONT_END, 0x06, C, C,
         PAD_FACE_LEFT | PAD_FACE_RIGHT},
        {"inside the dead zone", PHASE_RACE, 0, C + 8191, C - 8191, 0},
        {"right", PHASE_RACE, 0, C + 8192, C, PAD_RIGHT},
        {"left", PHASE_RACE, 0, C - 8192, C, PAD_LEFT},
        {"back", PHASE_RACE, 0, C, 65535, PAD_DOWN},
        {"forward and left", PHASE_RACE, 0, 0, 0, PAD_UP | PAD_LEFT},
    };
    for (const Case& c : cases) {
        ProgramPhase = c.phase;
        // Buttons and both axes are set for every row, so nothing carries over from the row
        // before.
        host::SetJoystickButtons(c.buttons);
        host::SetJoystickAxis(host::JOY_AXIS_X, c.x);
        host::SetJoystickAxis(host::JOY_AXIS_Y, c.y);
        EXPECT_EQ(TickPressed({}), c.pressed) << c.name;
        EXPECT_EQ(PadType(LocalPads[0].Load()), PAD_TYPE_DIGITAL) << c.name;
    }
}

// On an analogue pad X steers and Y serves as both pedals, forward to accelerate and back to
// brake. Accelerating also presses PAD_FACE_DOWN, while braking presses no button.
TEST_F(InputTest, JoystickAsAnaloguePad) {
    PlugInStick();
    JoyType = JOY_ANALOGUE;
    struct Case {
        const char* name;
        uint32_t buttons;
        uint32_t x, y;
        uint16_t pressed;
        int32_t steer, accelerate, brake;
    };
    constexpr uint32_t C = 32767;
    // Steering is x * 256 / 65535 rounded down and held to 255: the centre 32767 gives 127.998, so
    // 127, and 65535 gives 256, so 255. A pedal is the distance from the centre times 512 / 65535:
    // 8192 gives 64.001, so 64. The pedals therefore jump from 0 to 64 at the edge of the dead
    // zone.
    const Case cases[] = {
        {"centred", 0, C, C, 0, 127, 0, 0},
        {"full left", 0, 0, C, 0, 0, 0, 0},
        {"full right", 0, 65535, C, 0, 255, 0, 0},
        {"full forward", 0, C, 0, PAD_FACE_DOWN, 127, 255, 0},
        {"just past the dead zone forward", 0, C, C - 8192, PAD_FACE_DOWN, 127, 64, 0},
        {"inside the dead zone", 0, C, C - 8191, 0, 127, 0, 0},
        {"full back", 0, C, 65535, 0, 127, 0, 255},
        {"just past the dead zone back", 0, C, C + 8192, 0, 127, 0, 64},
        // 255 only above 240 (pushes of 240.2 and 241.4 on the 512 / 65535 scale).
        {"forward to 240", 0, C, C - 30750, PAD_FACE_DOWN, 127, 240, 0},
        {"forward past 240", 0, C, C - 30900, PAD_FACE_DOWN, 127, 255, 0},
        {"back to 240", 0, C, C + 30750, 0, 127, 0, 240},
        {"back past 240", 0, C, C + 30900, 0, 127, 0, 255},
        {"button 1", 0x01, C, C, PAD_R2, 127, 0, 0},
        {"button 2", 0x02, C, C, PAD_L2, 127, 0, 0},
        {"button 3", 0x04, C, C, PAD_FACE_RIGHT, 127, 0, 0},
        {"button 4", 0x08, C, C, PAD_DOWN, 127, 0, 0},
        {"button 5", 0x10, C, C, 0, 127, 0, 0},
        {"buttons 1 and 2", 0x03, C, C, 0, 127, 0, 0},
    };
    // The buttons are laid out differently from the digital pad: button 1 gives PAD_R2 and button
    // 2 PAD_L2. Held together these two give neither, where the digital pad reports both of its
    // buttons.
    for (const Case& c : cases) {
        host::SetJoystickButtons(c.buttons);
        host::SetJoystickAxis(host::JOY_AXIS_X, c.x);
        host::SetJoystickAxis(host::JOY_AXIS_Y, c.y);
        EXPECT_EQ(TickPressed({}), c.pressed) << c.name;
        const PadPacket pad = LocalPads[0].Load();
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_STEER]}, c.steer) << c.name;
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_ACCELERATE]}, c.accelerate) << c.name;
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_BRAKE]}, c.brake) << c.name;
        // The packet says what the car is driven by.
        EXPECT_EQ(PadType(pad), PAD_TYPE_ANALOGUE) << c.name;
    }
}

// A controller has its own mapping, separate from the plain stick's: it can give SELECT and START,
// its d-pad gives the directions, and its triggers act as PAD_L2 and PAD_R2.
TEST_F(InputTest, AControllerAsDigitalPadFallsLikeAConsolePad) {
    host::ScriptJoystick(host::ControllerJoystickCaps());
    InitDirectInput();
    ASSERT_EQ(ControlMode.load(), CONTROL_JOYSTICK);
    struct Case {
        const char* name;
        int32_t phase;
        uint32_t buttons;
        uint32_t pov;
        uint32_t leftTrigger, rightTrigger;
        uint16_t pressed;
    };
    // The d-pad is an angle in hundredths of a degree, clockwise from up, so 4500 is up and right
    // and 9000 is right. Up itself is 0, which is why a centred d-pad needs a value of its own and
    // cannot be written as 0.
    constexpr uint32_t N = host::JOY_POV_CENTRED;
    // Turns a button number into its bit in the mask that SetJoystickButtons takes.
    const auto b = [](int button) { return 1u << button; };
    // A trigger rests at 0 and not at the middle of its axis. It counts as pressed beyond 16382,
    // twice the dead zone of 8191: a row at 16382 presses nothing and one at 16384 presses PAD_L2.
    // In the menus it is the east button alone that adds START, where the plain stick uses button
    // 2.
    const Case cases[] = {
        {"at rest", PHASE_RACE, 0, N, 0, 0, 0},
        {"south", PHASE_RACE, b(host::JOY_BUTTON_SOUTH), N, 0, 0, PAD_FACE_DOWN},
        {"east", PHASE_RACE, b(host::JOY_BUTTON_EAST), N, 0, 0, PAD_FACE_RIGHT},
        {"west", PHASE_RACE, b(host::JOY_BUTTON_WEST), N, 0, 0, PAD_FACE_LEFT},
        {"north", PHASE_RACE, b(host::JOY_BUTTON_NORTH), N, 0, 0, PAD_FACE_UP},
        {"left shoulder", PHASE_RACE, b(host::JOY_BUTTON_LEFT_SHOULDER), N, 0, 0, PAD_L1},
        {"right shoulder", PHASE_RACE, b(host::JOY_BUTTON_RIGHT_SHOULDER), N, 0, 0, PAD_R1},
        {"back", PHASE_RACE, b(host::JOY_BUTTON_BACK), N, 0, 0, PAD_SELECT},
        {"start", PHASE_RACE, b(host::JOY_BUTTON_START), N, 0, 0, PAD_START},
        {"stick click", PHASE_RACE, b(host::JOY_BUTTON_LEFT_STICK), N, 0, 0, 0},
        {"east alone in the menus", PHASE_FRONT_END, b(host::JOY_BUTTON_EAST), N, 0, 0,
         PAD_FACE_RIGHT | PAD_START},
        {"west alone in the menus", PHASE_FRONT_END, b(host::JOY_BUTTON_WEST), N, 0, 0,
         PAD_FACE_LEFT},
        {"d-pad up", PHASE_RACE, 0, 0, 0, 0, PAD_UP},
        {"d-pad up and right", PHASE_RACE, 0, 4500, 0, 0, PAD_UP | PAD_RIGHT},
        {"d-pad down and right", PHASE_RACE, 0, 13500, 0, 0, PAD_DOWN | PAD_RIGHT},
        {"d-pad down and left", PHASE_RACE, 0, 22500, 0, 0, PAD_DOWN | PAD_LEFT},
        {"d-pad up and left", PHASE_RACE, 0, 31500, 0, 0, PAD_UP | PAD_LEFT},
        {"d-pad right", PHASE_RACE, 0, 9000, 0, 0, PAD_RIGHT},
        {"triggers inside the dead zone", PHASE_RACE, 0, N, 16382, 16382, 0},
        {"left trigger", PHASE_RACE, 0, N, 16384, 0, PAD_L2},
        {"right trigger", PHASE_RACE, 0, N, 0, 65535, PAD_R2},
    };
    for (const Case& c : cases) {
        ProgramPhase = c.phase;
        host::SetJoystickButtons(c.buttons);
        host::SetJoystickPov(c.pov);
        host::SetJoystickAxis(host::JOY_AXIS_LEFT_TRIGGER, c.leftTrigger);
        host::SetJoystickAxis(host::JOY_AXIS_RIGHT_TRIGGER, c.rightTrigger);
        EXPECT_EQ(TickPressed({}), c.pressed) << c.name;
    }
    // Back and start together ask to leave the race, as the pad's SELECT and START do.
    host::SetJoystickPov(N);
    // The last row left the right trigger floored; both triggers are let go so that this tick
    // holds only back and start.
    host::SetJoystickAxis(host::JOY_AXIS_LEFT_TRIGGER, 0);
    host::SetJoystickAxis(host::JOY_AXIS_RIGHT_TRIGGER, 0);
    host::SetJoystickButtons(b(host::JOY_BUTTON_BACK) | b(host::JOY_BUTTON_START));
    TickPressed({});
    EXPECT_EQ(AbortRequest.load(), 1u);
}

// Each trigger is a pedal of its own, so accelerator and brake can be full at the same time, which
// a stick's single Y axis cannot give.
TEST_F(InputTest, AControllerAsAnaloguePadSteersWithTheStickAndDrivesWithTheTriggers) {
    host::ScriptJoystick(host::ControllerJoystickCaps());
    InitDirectInput();
    JoyType = JOY_ANALOGUE;
    struct Case {
        const char* name;
        uint32_t buttons;
        uint32_t x;
        // The right trigger comes first here, matching accelerate before brake in the expected
        // values; the digital table above lists the left one first.
        uint32_t rightTrigger, leftTrigger;
        uint16_t pressed;
        int32_t steer, accelerate, brake;
    };
    constexpr uint32_t C = 32767;
    const auto b = [](int button) { return 1u << button; };
    // A trigger uses its whole travel from 0, so its scale is 256 / 65535: 16384 gives 64, 32768
    // gives 128, and 65535 gives 256, held to 255. Below the dead zone's limit neither the pedal
    // nor PAD_FACE_DOWN shows.
    const Case cases[] = {
        {"at rest", 0, C, 0, 0, 0, 127, 0, 0},
        {"full left", 0, 0, 0, 0, 0, 0, 0, 0},
        {"full right", 0, 65535, 0, 0, 0, 255, 0, 0},
        {"accelerator floored", 0, C, 65535, 0, PAD_FACE_DOWN, 127, 255, 0},
        {"accelerator half way", 0, C, 32768, 0, PAD_FACE_DOWN, 127, 128, 0},
        {"accelerator just past the dead zone", 0, C, 16384, 0, PAD_FACE_DOWN, 127, 64, 0},
        {"accelerator inside the dead zone", 0, C, 16382, 0, 0, 127, 0, 0},
        {"brake floored", 0, C, 0, 65535, 0, 127, 0, 255},
        {"brake half way", 0, C, 0, 32768, 0, 127, 0, 128},
        {"both pedals", 0, C, 65535, 65535, PAD_FACE_DOWN, 127, 255, 255},
        {"right shoulder changes up", b(host::JOY_BUTTON_RIGHT_SHOULDER), C, 0, 0, PAD_R2, 127, 0,
         0},
        {"left shoulder changes down", b(host::JOY_BUTTON_LEFT_SHOULDER), C, 0, 0, PAD_L2, 127, 0,
         0},
        {"reverse while changing down",
         b(host::JOY_BUTTON_EAST) | b(host::JOY_BUTTON_LEFT_SHOULDER), C, 0, 0,
         PAD_FACE_RIGHT | PAD_L2, 127, 0, 0},
        {"start", b(host::JOY_BUTTON_START), C, 0, 0, PAD_START, 127, 0, 0},
    };
    for (const Case& c : cases) {
        host::SetJoystickButtons(c.buttons);
        host::SetJoystickAxis(host::JOY_AXIS_X, c.x);
        host::SetJoystickAxis(host::JOY_AXIS_RIGHT_TRIGGER, c.rightTrigger);
        host::SetJoystickAxis(host::JOY_AXIS_LEFT_TRIGGER, c.leftTrigger);
        EXPECT_EQ(TickPressed({}), c.pressed) << c.name;
        const PadPacket pad = LocalPads[0].Load();
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_STEER]}, c.steer) << c.name;
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_ACCELERATE]}, c.accelerate) << c.name;
        EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_BRAKE]}, c.brake) << c.name;
        EXPECT_EQ(PadType(pad), PAD_TYPE_ANALOGUE) << c.name;
    }
    // In the menus it moves and backs out as the digital pad does.
    MenuInputMode = 1;
    ProgramPhase = PHASE_FRONT_END;
    host::SetJoystickAxis(host::JOY_AXIS_RIGHT_TRIGGER, 0);
    host::SetJoystickAxis(host::JOY_AXIS_X, 0);
    host::SetJoystickButtons(b(host::JOY_BUTTON_EAST));
    EXPECT_EQ(TickPressed({}), PAD_LEFT | PAD_FACE_RIGHT | PAD_START);
}

// The danger is a stale pedal: the last good reading was a floored accelerator, and a failed read
// must not leave it in the packet. Both kinds of joystick are tried, because they take the
// accelerator from different axes.
TEST_F(InputTest, APulledOutAnalogueJoystickLeavesNoPedalHeld) {
    struct Case {
        const char* name;
        host::JoystickCaps caps;
        int axis;  // the accelerator
        // The raw value for full acceleration: the top of a trigger's travel, but 0 for the plain
        // stick, whose Y falls as it is pushed forward.
        uint32_t floored;
    };
    const Case cases[] = {
        {"controller", host::ControllerJoystickCaps(), host::JOY_AXIS_RIGHT_TRIGGER, 65535},
        {"plain stick", host::StandardJoystickCaps(), host::JOY_AXIS_Y, 0},
    };
    for (const Case& c : cases) {
        host::ScriptJoystick(c.caps);
        InitDirectInput();
        JoyType = JOY_ANALOGUE;
        host::SetJoystickAxis(c.axis, c.floored);
        host::SetJoystickAxis(host::JOY_AXIS_X, 0);
        TickPressed({});
        // Makes sure the pedal really was down before the joystick goes; without this the zeros
        // checked below would prove nothing.
        ASSERT_EQ(int32_t{LocalPads[0].Load().Analogue[ANALOGUE_ACCELERATE]}, 255) << c.name;

        host::RemoveScriptedJoystick();
        ResetInputQueue();
        EXPECT_EQ(TickPressed({}), 0) << c.name;
        const PadPacket queued = OutgoingPad;  // what enters the queue
        // The packet falls back to digital although JoyType still says analogue, so a reader that
        // goes by the packet's type does not take its analogue bytes as driving input.
        EXPECT_EQ(PadType(queued), PAD_TYPE_DIGITAL) << c.name;
        EXPECT_EQ(static_cast<uint16_t>(~queued.Buttons), 0) << c.name;
        EXPECT_EQ(int32_t{queued.Analogue[ANALOGUE_ACCELERATE]}, 0) << c.name;
        EXPECT_EQ(int32_t{queued.Analogue[ANALOGUE_BRAKE]}, 0) << c.name;
        // 128 is the steering byte of the packet without a joystick. A centred stick gives 127, so
        // the value also shows that this is not an old reading of the stick.
        EXPECT_EQ(int32_t{queued.Analogue[ANALOGUE_STEER]}, 128) << c.name;
        // The keyboard drives on.
        EXPECT_EQ(TickPressed({KEY_A}), PAD_FACE_DOWN) << c.name;
    }
}

// LookForJoystick repeats the start-up's search and calibration, with two differences: it leaves
// ControlMode alone, and it does not withdraw a joystick that was found earlier.
TEST_F(InputTest, AJoystickPluggedInLaterIsFoundByTheNextLook) {
    InitDirectInput();
    ASSERT_EQ(JoystickPresent.load(), 0u);
    LookForJoystick();
    EXPECT_EQ(JoystickPresent.load(), 0u);

    // Plugged in with its stick held over: not yet; centred: found and calibrated, the control
    // mode left to the controller screen.
    host::ScriptJoystick(host::ControllerJoystickCaps());
    host::SetJoystickAxis(host::JOY_AXIS_X, 0);
    LookForJoystick();
    EXPECT_EQ(JoystickPresent.load(), 0u);
    host::SetJoystickAxis(host::JOY_AXIS_X, 32767);
    LookForJoystick();
    EXPECT_EQ(JoystickPresent.load(), 1u);
    EXPECT_EQ(ControlMode.load(), CONTROL_KEYBOARD);
    // A trigger gets the same centre and dead zone as a stick axis even though it rests at 0.
    // Being that far from the centre does not make the controller count as held over; only its
    // stick did that.
    EXPECT_EQ(JoyCentre[host::JOY_AXIS_RIGHT_TRIGGER], 32767u);
    EXPECT_EQ(JoyDeadZone[host::JOY_AXIS_RIGHT_TRIGGER], 8191u);

    // Pulled out, it stays offered; its reads fail and press nothing.
    host::RemoveScriptedJoystick();
    LookForJoystick();
    EXPECT_EQ(JoystickPresent.load(), 1u);
    // Selecting the absent joystick by hand makes the tick try to read it, so the failed read is
    // really exercised.
    ControlMode = CONTROL_JOYSTICK;
    EXPECT_EQ(TickPressed({}), 0);
}

// With an analogue stick the race bindings stay live beside it, so KEY_A still accelerates. A
// digital stick switches them off, as ADigitalStickIgnoresTheBindingsInARace checks.
TEST_F(InputTest, AnaloguePadKeepsTheKeyBindingsAndTheExtraButtons) {
    PlugInStick();
    JoyType = JOY_ANALOGUE;
    EXPECT_EQ(TickPressed({KEY_A, KEY_HOME}), PAD_FACE_DOWN);
    EXPECT_EQ(uint16_t{LocalPads[0].Load().AnalogueBits}, PAD_EXTRA_HOME);
}

TEST_F(InputTest, ControlsThatAgreePressTheButtonOnce) {
    // The Up arrow in the menus and the stick pushed forward: only UP.
    PlugInStick();
    // Has to follow PlugInStick, because the start-up sets this word back to 0.
    MenuInputMode = 1;
    host::SetJoystickAxis(host::JOY_AXIS_Y, 0);
    EXPECT_EQ(TickPressed({KEY_UP}), PAD_UP);
}

TEST_F(InputTest, ADigitalStickIgnoresTheBindingsInARace) {
    PlugInStick();
    // KEY_A is bound in preset 0 but gives nothing here; ESCAPE is a fixed key and still gives
    // START.
    EXPECT_EQ(TickPressed({KEY_A, KEY_ESCAPE}), PAD_START);
}

TEST_F(InputTest, AStickThatCannotBeReadGivesNoButtons) {
    PlugInStick();
    // Button 1 would give PAD_FACE_DOWN if the read succeeded, so a result of 0 can only come from
    // the failure.
    host::SetJoystickButtons(0x01);
    host::FailJoystickReads(true);
    EXPECT_EQ(TickPressed({}), 0);
    host::FailJoystickReads(false);
}

TEST_F(InputTest, AKeyboardThatCannotBeReadGivesNoKeysButTheTickGoesOn) {
    struct Case {
        const char* name;
        bool refuse;
        std::vector<std::string> printed;
        uint32_t acquired;
        // Expected on the tick after the loss: START joins the stick's button only if the keyboard
        // was acquired again.
        uint16_t nextTick;
    };
    const std::vector<Case> cases = {
        {"acquired again",
         false,
         {"keyboard input lost", "We got it back boys and girls"},
         1,
         PAD_FACE_DOWN | PAD_START},
        {"acquiring refused", true, {"keyboard input lost"}, 0, PAD_FACE_DOWN},
    };
    for (const Case& c : cases) {
        // The refused row and the one before it leave different values in KeyboardAcquired, so
        // each starts from a fresh state.
        SetUp();
        PlugInStick();
        host::SetJoystickButtons(0x01);
        host::LoseKeyboardInput();
        host::FailKeyboardAcquire(c.refuse);
        messages.clear();
        // Taken before the tick to show that a lost keyboard still fills exactly one slot. The
        // comparison is modulo INPUT_SLOTS because the index wraps at the end of the queue.
        const uint16_t write = InputQueue.WriteIndex;
        // Escape is held, but this tick has no keys; the stick still counts and the slot comes.
        EXPECT_EQ(TickPressed({KEY_ESCAPE}), PAD_FACE_DOWN) << c.name;
        EXPECT_EQ(InputQueue.WriteIndex.load(), (write + 1) % INPUT_SLOTS) << c.name;
        // Must be compared before the second tick: with KeyboardAcquired at 0 that tick tries
        // again to acquire the keyboard and prints text of its own.
        EXPECT_EQ(messages, c.printed) << c.name;
        EXPECT_EQ(KeyboardAcquired.load(), c.acquired) << c.name;
        EXPECT_EQ(TickPressed({KEY_ESCAPE}), c.nextTick) << c.name;
        host::FailKeyboardAcquire(false);
    }
}

// When the word is already 0 the tick acquires first and reads afterwards, so the key arrives in
// the same tick. A loss noticed during the read costs that tick its keys.
TEST_F(InputTest, TheTickAcquiresAKeyboardItThinksItLost) {
    KeyboardAcquired = 0;
    EXPECT_EQ(TickPressed({KEY_UP}), PAD_UP);
    const std::vector<std::string> printed = {"tring to reaquire keys",
                                              "We got the keyboard back boys and girls"};
    EXPECT_EQ(messages, printed);
    EXPECT_EQ(KeyboardAcquired.load(), 1u);
}

TEST_F(InputTest, AKeyboardRefusedAtStartUpGivesNoInput) {
    host::ResetKeyboardDevice();
    host::FailKeyboardAcquire(true);
    InitDirectInput();
    EXPECT_EQ(KeyboardAcquired.load(), 0u);
    // Guards messages[0] below. Only the first line is compared here; the reason printed after it
    // is checked step by step in the next test.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "ERROR in acquiring DI device");
    EXPECT_EQ(TickPressed({KEY_ESCAPE}), 0);
    host::FailKeyboardAcquire(false);
}

// Every step of the keyboard start-up is made to fail in turn. Depending on the step, the failure
// shows in a message box, in the debug text or, for the data format, in both. Only the cooperative
// level and the capabilities can fail and still leave a working keyboard.
TEST_F(InputTest, EachFailedKeyboardStartUpStepSaysSoAndTheStartUpGoesOn) {
    struct Case {
        const char* name;
        host::KeyboardCall call;
        host::InputResult result;
        const char* caption;  // of the box shown; nullptr: no box
        const char* text;
        std::vector<std::string> printed;
        uint32_t acquired;
    };
    const char* const generic = "Generic failure.\n";
    const Case cases[] = {
        {"input service",
         host::KeyboardCall::CreateInputService,
         host::DIERR_GENERIC,
         "Create DirectInput Object",
         generic,
         {},
         0},
        {"device",
         host::KeyboardCall::CreateDevice,
         host::DIERR_DEVICENOTREG,
         "Create DirectInput Device",
         "Unrecognized error value (887a0004).\n",
         {},
         0},
        // Without its data format the device cannot be acquired either.
        {"data format",
         host::KeyboardCall::SetDataFormat,
         host::DIERR_GENERIC,
         "Set Device Data Format",
         generic,
         {"ERROR in acquiring DI device", "no selected data format"},
         0},
        {"cooperative level",
         host::KeyboardCall::SetCooperativeLevel,
         host::DIERR_GENERIC,
         nullptr,
         nullptr,
         {"ERROR in setting DI coop level"},
         1},
        {"capabilities",
         host::KeyboardCall::GetCaps,
         host::DIERR_INVALIDPARAM,
         "Get DI Dev caps",
         "One or more of the parameters passed to the function are incorrect.\n",
         {},
         1},
        {"acquire refused",
         host::KeyboardCall::Acquire,
         host::DIERR_OTHERAPPHASPRIO,
         nullptr,
         nullptr,
         {"ERROR in acquiring DI device", "access not granted"},
         0},
        {"acquired already",
         host::KeyboardCall::Acquire,
         host::DIERR_ACQUIRED,
         nullptr,
         nullptr,
         {"ERROR in acquiring DI device", "Device already acquired"},
         0},
    };
    for (const Case& c : cases) {
        SetUp();
        host::headless::ClearMessageBoxes();
        host::FailKeyboardCall(c.call, c.result);
        messages.clear();
        // The start-up puts this back to 0 after the keyboard steps, so starting at 1 makes an
        // early return visible.
        MenuInputMode = 1;
        InitDirectInput();

        const auto boxes = host::headless::MessageBoxes();
        // An ASSERT and not an EXPECT, because boxes[0] is read next and must exist.
        ASSERT_EQ(boxes.size(), c.caption ? 1u : 0u) << c.name;
        if (c.caption) {
            EXPECT_EQ(boxes[0].caption, c.caption) << c.name;
            EXPECT_EQ(boxes[0].text, c.text) << c.name;
            EXPECT_EQ(boxes[0].flags, host::MB_OK) << c.name;
        }
        EXPECT_EQ(messages, c.printed) << c.name;
        EXPECT_EQ(KeyboardAcquired.load(), c.acquired) << c.name;
        EXPECT_EQ(MenuInputMode.load(), 0u) << c.name;  // the rest of the start-up ran
        // The keys reach the pad only from an acquired keyboard.
        EXPECT_EQ(TickPressed({KEY_UP}), c.acquired ? PAD_UP : 0) << c.name;
    }
    host::headless::ClearMessageBoxes();
}

// ReadKeyboard fills a snapshot and GetKeyChar looks only at that. The failed read leaves the
// snapshot as it was, so 'A' is still reported although the host now holds B; the same call
// acquires the keyboard again, and the next read brings 'B'.
TEST_F(InputTest, ReadingALostKeyboardKeepsTheLastKeysAndAcquiresItAgain) {
    host::SetKeyDown(KEY_A, true);
    ReadKeyboard();
    EXPECT_EQ(GetKeyChar(), 'A');
    host::SetKeyDown(KEY_A, false);
    host::SetKeyDown(KEY_B, true);
    host::LoseKeyboardInput();
    ReadKeyboard();
    EXPECT_EQ(GetKeyChar(), 'A');
    EXPECT_EQ(KeyboardAcquired.load(), 1u);
    ReadKeyboard();
    EXPECT_EQ(GetKeyChar(), 'B');
}

// A release lasts: clearing KeyboardAcquired alone is undone by the next tick, but after
// ReleaseDirectInput the tick gets no keys.
TEST_F(InputTest, ReleaseLetsGoOfTheKeyboard) {
    ReleaseDirectInput();
    EXPECT_EQ(KeyboardAcquired.load(), 0u);
    EXPECT_EQ(TickPressed({KEY_ESCAPE}), 0);
}

TEST_F(InputTest, KeyCharacters) {
    struct Case {
        uint32_t code;
        char expected;
    };
    // Letters, digits and space have a character; the other keys give 0. The row with 1000 lies
    // beyond the 256 codes a key byte can hold and must give 0 too, not read past a table.
    const Case cases[] = {
        {KEY_Q, 'Q'},    {KEY_P, 'P'},    {KEY_A, 'A'},   {KEY_L, 'L'}, {KEY_Z, 'Z'},
        {KEY_M, 'M'},    {KEY_1, '1'},    {0x0A, '9'},    {KEY_0, '0'}, {KEY_SPACE, ' '},
        {KEY_LSHIFT, 0}, {KEY_RETURN, 0}, {KEY_COMMA, 0}, {0x1A, 0},    {KEY_ESCAPE, 0},
        {KEY_UP, 0},     {1000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyToChar(c.code), c.expected) << "code " << c.code;
}

TEST_F(InputTest, GetKeyCharTakesTheLowestKeyHeld) {
    struct Case {
        std::vector<uint8_t> keys;
        char expected;
    };
    // The order in which keys are listed does not matter, only their codes: SPACE is listed before
    // A, but A has the lower code and wins. No key held gives 0.
    const std::vector<Case> cases = {
        {{KEY_SPACE, KEY_A}, 'A'}, {{KEY_LSHIFT}, 0}, {{KEY_LSHIFT, KEY_A}, 'A'},
        {{KEY_Z, KEY_Q}, 'Q'},     {{}, 0},
    };
    for (const Case& c : cases) {
        host::ClearKeyState();
        for (uint8_t key : c.keys) host::SetKeyDown(key, true);
        ReadKeyboard();
        EXPECT_EQ(GetKeyChar(), c.expected);
    }
}

TEST_F(InputTest, WaitKeyOrButtonEndsOnAKeyAButtonOrThePollLimit) {
    struct Case {
        const char* name;
        std::vector<uint8_t> keys;
        uint32_t buttons;
        int32_t polls;
        // The code of the key, or -1. A button and running out of polls both give -1, so the
        // result alone does not tell them apart.
        int32_t expected;
    };
    // Exactly one of buttons 1 to 4 ends the wait, and it wins over a held key: KEY_A with button
    // 1 gives -1. Mask 0x03 has two of them down and is no such button, so KEY_A is returned.
    // Button 5 does not count.
    const std::vector<Case> cases = {
        {"a key", {KEY_SPACE, KEY_A}, 0, 3, KEY_A},
        {"button 1", {KEY_A}, 0x01, 3, -1},
        {"button 2", {KEY_A}, 0x02, 3, -1},
        {"button 3", {KEY_A}, 0x04, 3, -1},
        {"button 4", {}, 0x08, 0, -1},
        {"button 5", {KEY_SPACE}, 0x10, 3, KEY_SPACE},
        {"buttons 1 and 2", {}, 0x03, 3, -1},
        {"buttons 1 and 2 together are no button alone", {KEY_A}, 0x03, 3, KEY_A},
        {"nothing", {}, 0, 3, -1},
    };
    host::ScriptJoystick(host::StandardJoystickCaps());
    for (const Case& c : cases) {
        host::ClearKeyState();
        for (uint8_t key : c.keys) host::SetKeyDown(key, true);
        host::SetJoystickButtons(c.buttons);
        EXPECT_EQ(WaitKeyOrButton(c.polls), c.expected) << c.name;
    }
}

TEST_F(InputTest, WaitsForAKeyEndWithTheProgram) {
    // No key is down, so only Quit can end these two waits. It has to be 0 again before the last
    // one, which could otherwise return -1 without looking at KEY_K.
    Quit = 1;
    EXPECT_EQ(WaitKeyOrButton(0), -1);
    EXPECT_EQ(WaitAnyKey(), -1);
    Quit = 0;
    host::SetKeyDown(KEY_K, true);
    EXPECT_EQ(WaitAnyKey(), KEY_K);
}

// Hidden modes: a packet with SELECT and these buttons held, then one with SELECT alone.
class PadSequenceTest : public ::testing::Test {
protected:
    // The detector keeps its history, gap count and last word in globals between calls, so they
    // are cleared for each test along with what ResetPadSequences resets.
    void SetUp() override {
        ResetPadSequences();
        for (auto& word : SequenceHistory) word = 0;
        SequenceGap = 0;
        SequenceLastWord = 0;
    }
    static PadPacket Held(uint16_t buttons) {
        PadPacket pad = IdlePadPacket();
        // The packet stores buttons active low, so the wanted buttons are inverted here.
        pad.Buttons = static_cast<uint16_t>(~buttons);
        return pad;
    }
    // Presses each word of the row in turn, releasing in between, with or without SELECT.
    void Enter(const PadSequence& row, bool select) {
        const uint16_t with = select ? PAD_SELECT : 0;
        for (int i = 0; i < row.Length; ++i) {
            if (row.Words[i] == PAD_SEQUENCE_PAUSE) {
                // A pause is not a button but a stretch of calls without a press, one longer than
                // SEQUENCE_GAP. SELECT stays held through it when the row is entered with SELECT.
                Idle(SEQUENCE_GAP + 1, with);
                continue;
            }
            const PadPacket press = Held(static_cast<uint16_t>(row.Words[i] | with));
            DetectPadSequence(&press);
            // The release makes the next press a new one; without it a row that begins UP UP would
            // be taken as a single long UP.
            Idle(1, with);
        }
    }
    void Idle(int calls, uint16_t held) {
        const PadPacket idle = Held(held);
        for (int i = 0; i < calls; ++i) DetectPadSequence(&idle);
    }
};

TEST_F(PadSequenceTest, EveryRowTogglesItsOwnModeOnlyWithSelectHeld) {
    for (int row = 0; row < HIDDEN_MODE_COUNT; ++row) {
        Enter(PadSequences[row], true);
        // Looks at all the flags, so a row that also set off another mode would be caught. This
        // relies on each row being entered a second time, which puts its flag back to 0 before the
        // next row.
        for (int mode = 0; mode < HIDDEN_MODE_COUNT; ++mode)
            EXPECT_EQ(HiddenModeFlags[mode], mode == row ? 1 : 0) << "row " << row;
        Enter(PadSequences[row], true);
        EXPECT_EQ(HiddenModeFlags[row], 0) << "row " << row << " entered twice";

        // Without SELECT the presses must not even be recorded, which is stricter than no mode
        // changing; an unchanged index shows it.
        const uint16_t index = SequenceIndex;
        Enter(PadSequences[row], false);
        EXPECT_EQ(HiddenModeFlags[row], 0) << "row " << row << " without SELECT";
        EXPECT_EQ(SequenceIndex, index) << "row " << row << " without SELECT";
        Idle(SEQUENCE_GAP + 1, 0);
    }
}

TEST_F(PadSequenceTest, ARowWithAPauseNeedsThePause) {
    const PadSequence& row = PadSequences[3];
    // Pins the table entry the test depends on. If row 3 lost its pause, skipping it below would
    // change nothing and the test would lose its meaning.
    ASSERT_EQ(row.Words[4], PAD_SEQUENCE_PAUSE);
    for (int i = 0; i < row.Length; ++i) {
        if (row.Words[i] == PAD_SEQUENCE_PAUSE) continue;  // no wait between the presses
        const PadPacket press = Held(static_cast<uint16_t>(row.Words[i] | PAD_SELECT));
        DetectPadSequence(&press);
        Idle(1, PAD_SELECT);
    }
    EXPECT_EQ(HiddenModeFlags[3], 0);
}

TEST_F(PadSequenceTest, HoldingAButtonCountsOnce) {
    // The first row starts UP UP: holding UP for many calls is one press.
    const PadPacket up = Held(PAD_UP | PAD_SELECT);
    // Ten identical packets with no release between them; only the first is a change from the word
    // before.
    for (int i = 0; i < 10; ++i) DetectPadSequence(&up);
    EXPECT_EQ(SequenceIndex, 2);  // the pause before it, and UP
    EXPECT_EQ(SequenceHistory[1], PAD_UP);
}

// If one row were the tail of another, entering the longer one would toggle both modes. Whoever
// adds or edits a row must keep this true and update the lengths, which count a pause as one word.
TEST_F(PadSequenceTest, RowsHaveTheirLengthsAndNoRowEndsAnother) {
    const uint16_t lengths[HIDDEN_MODE_COUNT] = {7, 8, 7, 9, 8, 9, 7, 7, 8, 7, 8};
    for (int a = 0; a < HIDDEN_MODE_COUNT; ++a) {
        EXPECT_EQ(PadSequences[a].Length, lengths[a]) << "row " << a;
        for (int b = 0; b < HIDDEN_MODE_COUNT; ++b) {
            const PadSequence& longer = PadSequences[a];
            const PadSequence& shorter = PadSequences[b];
            // Rows of equal length are still compared, so two identical rows are caught as well.
            if (a == b || shorter.Length > longer.Length) continue;
            bool ends = true;
            // Lines the two rows up at their ends: with lengths 9 and 7 the offset is 2, so word 0
            // of the shorter is compared with word 2 of the longer.
            for (int i = 0; i < shorter.Length; ++i)
                ends = ends && longer.Words[longer.Length - shorter.Length + i] == shorter.Words[i];
            EXPECT_FALSE(ends) << "row " << b << " ends row " << a;
        }
    }
}

}  // namespace
