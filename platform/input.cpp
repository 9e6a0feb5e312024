// Keyboard and joystick: start-up, calibration, the joystick's pad mappings and the key services.
#include "platform/input.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"
#include "host/keyboard.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/graphics_device.h"
#include "platform/key_presets.h"
#include "platform/pad_packet.h"
#include "platform/screen_picture.h"

Published<KeyArray> KeyState;
std::atomic<uint32_t> KeyboardAcquired{0};
std::atomic<uint32_t> ControlMode{CONTROL_KEYBOARD};
std::atomic<uint32_t> JoyType{JOY_DIGITAL};
std::atomic<uint32_t> JoystickPresent{0};

uint32_t JoyMin[JOY_CALIBRATED_AXES] = {};
uint32_t JoyRange[JOY_CALIBRATED_AXES] = {};
uint32_t JoyCentre[JOY_CALIBRATED_AXES] = {};
uint32_t JoyDeadZone[JOY_CALIBRATED_AXES] = {};
float JoyScale[JOY_CALIBRATED_AXES] = {};

namespace {

// The digital pad's buttons for joystick buttons 1 to 8.
constexpr uint16_t DIGITAL_BUTTONS[8] = {
    PAD_FACE_DOWN, PAD_FACE_LEFT, PAD_FACE_RIGHT, PAD_FACE_UP, PAD_R1, PAD_L1, PAD_L2, PAD_R2,
};

// The analogue pad's buttons for joystick buttons 1 to 4 held alone.
constexpr uint16_t ANALOGUE_BUTTONS[4] = {PAD_R2, PAD_L2, PAD_FACE_RIGHT, PAD_DOWN};

void Press(uint16_t& padWord, uint16_t button) {
    padWord = static_cast<uint16_t>(padWord & ~button);
}

// The lowest-numbered key held, or -1.
int32_t LowestKeyHeld(const KeyArray& state) {
    for (int32_t code = 0; code < 256; ++code)
        if (state.Keys[code] != 0) return code;
    return -1;
}

int32_t ScaleAxis(int64_t distance, float scale) {
    return static_cast<int32_t>(static_cast<float>(distance) * scale);
}

// Why the start-up's acquire failed, for the debug output.
const char* AcquireFailureReason(host::InputResult result) {
    switch (result) {
        case host::DIERR_ACQUIRED:
            return "Device already acquired";
        case host::DIERR_OTHERAPPHASPRIO:
            return "access not granted";
        case host::DIERR_INVALIDPARAM:
            return "no selected data format";
        default:
            return nullptr;
    }
}

// The keyboard's start-up. Each failing step shows its box (or prints its line) and the start-up
// goes on; without the input service or the device the steps that need them are skipped, and
// the keyboard gives no input.
void StartKeyboard() {
    KeyboardAcquired = 0;
    if (const host::InputResult r = host::CreateInputService(); r != host::DI_OK) {
        DeviceErrorBox(r, "Create DirectInput Object");
        return;
    }
    if (const host::InputResult r = host::CreateKeyboardDevice(); r != host::DI_OK) {
        DeviceErrorBox(r, "Create DirectInput Device");
        return;
    }
    if (const host::InputResult r = host::SetKeyboardDataFormat(); r != host::DI_OK)
        DeviceErrorBox(r, "Set Device Data Format");
    if (host::SetKeyboardCooperativeLevel(
            MainWindow, host::DISCL_NONEXCLUSIVE | host::DISCL_FOREGROUND) != host::DI_OK)
        DebugPrint("ERROR in setting DI coop level");
    host::KeyboardCaps caps;
    if (const host::InputResult r = host::GetKeyboardCaps(caps); r != host::DI_OK)
        DeviceErrorBox(r, "Get DI Dev caps");
    host::InputResult acquired = host::DI_OK;
    if (host::AcquireKeyboard(&acquired)) {
        KeyboardAcquired = 1;
        return;
    }
    DebugPrint("ERROR in acquiring DI device");
    if (const char* reason = AcquireFailureReason(acquired)) DebugPrint("%s", reason);
}

}  // namespace

void InitDirectInput() {
    StartKeyboard();

    host::JoystickCaps caps{};
    const bool devices = host::JoystickCount() > 0 && host::GetJoystickCaps(caps);
    if (devices) {
        for (int axis = 0; axis < JOY_CALIBRATED_AXES; ++axis) {
            const uint32_t low = caps.axisMin[axis];
            const uint32_t high = std::max(caps.axisMax[axis], low);
            JoyMin[axis] = low;
            JoyRange[axis] = high - low;
            JoyCentre[axis] = low + JoyRange[axis] / 2;
            JoyDeadZone[axis] = JoyCentre[axis] / 4;
            if (JoyRange[axis] != 0)
                JoyScale[axis] = (axis == 0 ? 256.0f : 512.0f) / static_cast<float>(JoyRange[axis]);
        }
    }
    host::JoystickReading reading{};
    const auto centred = [&](int axis) {
        const uint32_t v = reading.axis[axis];
        return v + JoyDeadZone[axis] >= JoyCentre[axis] && v <= JoyCentre[axis] + JoyDeadZone[axis];
    };
    // A stick held off centre at start-up counts as no joystick.
    JoystickPresent = devices && host::ReadJoystick(reading) && centred(0) && centred(1) ? 1 : 0;

    SelectKeyPreset(0);
    if (JoystickPresent == 1) {
        JoyType = JOY_DIGITAL;
        ControlMode = CONTROL_JOYSTICK;
    } else {
        ControlMode = CONTROL_KEYBOARD;
    }
    MenuInputMode = 0;
}

void ReleaseDirectInput() {
    host::UnacquireKeyboard();
    KeyboardAcquired = 0;
    host::ReleaseKeyboardDevice();
    host::CloseJoystick();
}

void ReadKeyboard() {
    KeyArray keys{};
    switch (host::ReadKeyboardDevice(keys.Keys)) {
        case host::KeyboardStatus::Ok:
            KeyState.Store(keys);
            break;
        case host::KeyboardStatus::InputLost:
            DebugPrint("keyboard input lost");
            KeyboardAcquired = 0;
            if (host::AcquireKeyboard()) KeyboardAcquired = 1;
            break;
        case host::KeyboardStatus::NotAcquired:
            break;
    }
}

char KeyToChar(uint32_t keyCode) {
    // The letter keys row by row, as they lie on the keyboard.
    static const struct {
        uint8_t first;
        const char* letters;
    } rows[] = {{KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
    for (const auto& row : rows) {
        const size_t length = std::strlen(row.letters);
        if (keyCode >= row.first && keyCode < row.first + length)
            return row.letters[keyCode - row.first];
    }
    if (keyCode >= KEY_1 && keyCode <= KEY_0) return "1234567890"[keyCode - KEY_1];
    if (keyCode == KEY_SPACE) return ' ';
    return 0;
}

char GetKeyChar() {
    const int32_t code = LowestKeyHeld(KeyState.Load());
    return code < 0 ? 0 : KeyToChar(static_cast<uint32_t>(code));
}

int32_t WaitKeyOrButton(int32_t polls) {
    int32_t count = 0;
    for (;;) {
        // Key changes reach the key state while the window's messages are taken in.
        host::PumpMessages();
        if (Quit == 1) return -1;
        ReadKeyboard();
        host::JoystickReading reading{};
        if (host::ReadJoystick(reading)) {
            const uint32_t b = reading.buttons;
            if (b == 1 || b == 2 || b == 4 || b == 8) return -1;
        }
        CopyScreenPicture();
        PresentUnflushed();
        const int32_t code = LowestKeyHeld(KeyState.Load());
        if (code >= 0) return code;
        ++count;
        if (polls != 0 && count >= polls) return -1;
    }
}

int32_t WaitAnyKey() {
    for (;;) {
        host::PumpMessages();
        if (Quit == 1) return -1;
        ReadKeyboard();
        const int32_t code = LowestKeyHeld(KeyState.Load());
        if (code >= 0) return code;
        host::SleepMs(1);
    }
}

void ApplyDigitalJoystick(const host::JoystickReading& reading, int32_t phase, uint16_t& padWord) {
    for (int i = 0; i < 8; ++i)
        if (reading.buttons & (1u << i)) Press(padWord, DIGITAL_BUTTONS[i]);
    if (phase == PHASE_FRONT_END && reading.buttons == 2) Press(padWord, PAD_START);
    const uint32_t x = reading.axis[host::JOY_AXIS_X];
    const uint32_t y = reading.axis[host::JOY_AXIS_Y];
    if (x > JoyCentre[0] + JoyDeadZone[0]) Press(padWord, PAD_RIGHT);
    if (x < JoyCentre[0] - JoyDeadZone[0]) Press(padWord, PAD_LEFT);
    if (y > JoyCentre[1] + JoyDeadZone[1]) Press(padWord, PAD_DOWN);
    if (y < JoyCentre[1] - JoyDeadZone[1]) Press(padWord, PAD_UP);
}

void ApplyAnalogueJoystick(const host::JoystickReading& reading, uint16_t& padWord,
                           int32_t analogue[3]) {
    for (int i = 0; i < 4; ++i)
        if (reading.buttons == (1u << i)) Press(padWord, ANALOGUE_BUTTONS[i]);

    const int64_t x = reading.axis[host::JOY_AXIS_X];
    analogue[ANALOGUE_STEER] = std::clamp(ScaleAxis(x - JoyMin[0], JoyScale[0]), 0, 255);

    const int64_t y = reading.axis[host::JOY_AXIS_Y];
    const int64_t centre = JoyCentre[1];
    const int64_t dead = JoyDeadZone[1];
    int32_t accelerate = 0;
    int32_t brake = 0;
    if (y < centre - dead) {
        Press(padWord, PAD_FACE_DOWN);
        accelerate = ScaleAxis(centre - y, JoyScale[1]);
        if (accelerate > 240) accelerate = 255;
        if (accelerate < 40) accelerate = 0;
    } else if (y > centre + dead) {
        brake = ScaleAxis(y - centre, JoyScale[1]);
        if (brake < 55) brake = 0;
        if (brake > 240) brake = 255;
    }
    analogue[ANALOGUE_ACCELERATE] = accelerate;
    analogue[ANALOGUE_BRAKE] = brake;
}
