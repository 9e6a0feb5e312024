// Keyboard and joystick: start-up, calibration, the joystick's pad mappings and the key services.
#include "platform/input.h"

#include <algorithm>
#include <cstring>
#include <mutex>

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

// A game controller's buttons (host/joystick.h's numbers) on the pad's, the joystick's
// counterpart of the key presets. As a digital pad the buttons fall where a console pad has them,
// the triggers being L2 and R2; as an analogue pad the triggers are the pedals and the shoulders
// change gear. Both stick clicks press nothing.
constexpr uint16_t CONTROLLER_DIGITAL_BUTTONS[host::JOY_CONTROLLER_BUTTONS] = {
    PAD_FACE_DOWN, PAD_FACE_RIGHT, PAD_FACE_LEFT, PAD_FACE_UP, PAD_L1,
    PAD_R1,        PAD_SELECT,     PAD_START,     0,           0,
};
constexpr uint16_t CONTROLLER_ANALOGUE_BUTTONS[host::JOY_CONTROLLER_BUTTONS] = {
    PAD_FACE_DOWN, PAD_FACE_RIGHT, PAD_FACE_LEFT, PAD_FACE_UP, PAD_L2,
    PAD_R2,        PAD_SELECT,     PAD_START,     0,           0,
};

// The tick reads the calibration while the controller screen may calibrate a joystick that was
// plugged in after the start.
std::mutex gCalibrationLock;

struct Calibration {
    uint32_t min[JOY_CALIBRATED_AXES];
    uint32_t centre[JOY_CALIBRATED_AXES];
    uint32_t deadZone[JOY_CALIBRATED_AXES];
    float scale[JOY_CALIBRATED_AXES];
};

Calibration CurrentCalibration() {
    std::lock_guard<std::mutex> hold(gCalibrationLock);
    Calibration c;
    for (int axis = 0; axis < JOY_CALIBRATED_AXES; ++axis) {
        c.min[axis] = JoyMin[axis];
        c.centre[axis] = JoyCentre[axis];
        c.deadZone[axis] = JoyDeadZone[axis];
        c.scale[axis] = JoyScale[axis];
    }
    return c;
}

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

// How far a controller's trigger is pressed, on the scale of the stick's push from its centre: a
// trigger's whole travel is half a stick axis.
int64_t TriggerPush(const host::JoystickReading& reading, const Calibration& c, int axis) {
    const uint32_t v = reading.axis[axis];
    return v > c.min[axis] ? (int64_t{v} - c.min[axis]) / 2 : 0;
}

// The d-pad (the hat) presses the directions.
void ApplyPov(uint32_t pov, uint16_t& padWord) {
    if (pov == host::JOY_POV_CENTRED) return;
    const uint32_t d = pov % 36000;
    if (d >= 31500 || d <= 4500) Press(padWord, PAD_UP);
    if (d >= 4500 && d <= 13500) Press(padWord, PAD_RIGHT);
    if (d >= 13500 && d <= 22500) Press(padWord, PAD_DOWN);
    if (d >= 22500 && d <= 31500) Press(padWord, PAD_LEFT);
}

// Calibrates the X, Y, Z and R axes from the capabilities.
void Calibrate(const host::JoystickCaps& caps) {
    std::lock_guard<std::mutex> hold(gCalibrationLock);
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

// Calibrates joystick 1 when there is one; true when it is there, reads and has its stick
// centred (a stick held off centre counts as no joystick).
bool FindJoystick() {
    host::JoystickCaps caps{};
    if (host::JoystickCount() <= 0 || !host::GetJoystickCaps(caps)) return false;
    Calibrate(caps);
    host::JoystickReading reading{};
    if (!host::ReadJoystick(reading)) return false;
    const Calibration c = CurrentCalibration();
    const auto centred = [&](int axis) {
        const uint32_t v = reading.axis[axis];
        return v + c.deadZone[axis] >= c.centre[axis] && v <= c.centre[axis] + c.deadZone[axis];
    };
    return centred(0) && centred(1);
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

    JoystickPresent = FindJoystick() ? 1 : 0;

    SelectKeyPreset(0);
    if (JoystickPresent == 1) {
        JoyType = JOY_DIGITAL;
        ControlMode = CONTROL_JOYSTICK;
    } else {
        ControlMode = CONTROL_KEYBOARD;
    }
    MenuInputMode = 0;
}

void LookForJoystick() {
    host::JoystickCaps caps{};
    // Asking for the capabilities opens a device plugged in since the last look.
    if (host::JoystickCount() <= 0 || !host::GetJoystickCaps(caps)) return;
    // A joystick in use keeps its calibration: the tick may be reading with it.
    if (JoystickPresent.load() == 1 || ControlMode.load() == CONTROL_JOYSTICK) return;
    JoystickPresent = FindJoystick() ? 1 : 0;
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
    const Calibration c = CurrentCalibration();
    if (reading.controller) {
        for (int i = 0; i < host::JOY_CONTROLLER_BUTTONS; ++i)
            if (reading.buttons & (1u << i)) Press(padWord, CONTROLLER_DIGITAL_BUTTONS[i]);
        // B backs out of a menu page, as button 2 of a plain stick does.
        if (phase == PHASE_FRONT_END && reading.buttons == 1u << host::JOY_BUTTON_EAST)
            Press(padWord, PAD_START);
        ApplyPov(reading.pov, padWord);
        const auto pressed = [&](int axis) {
            return TriggerPush(reading, c, axis) > c.deadZone[axis];
        };
        if (pressed(host::JOY_AXIS_LEFT_TRIGGER)) Press(padWord, PAD_L2);
        if (pressed(host::JOY_AXIS_RIGHT_TRIGGER)) Press(padWord, PAD_R2);
    } else {
        for (int i = 0; i < 8; ++i)
            if (reading.buttons & (1u << i)) Press(padWord, DIGITAL_BUTTONS[i]);
        if (phase == PHASE_FRONT_END && reading.buttons == 2) Press(padWord, PAD_START);
    }
    const uint32_t x = reading.axis[host::JOY_AXIS_X];
    const uint32_t y = reading.axis[host::JOY_AXIS_Y];
    if (x > c.centre[0] + c.deadZone[0]) Press(padWord, PAD_RIGHT);
    if (x < c.centre[0] - c.deadZone[0]) Press(padWord, PAD_LEFT);
    if (y > c.centre[1] + c.deadZone[1]) Press(padWord, PAD_DOWN);
    if (y < c.centre[1] - c.deadZone[1]) Press(padWord, PAD_UP);
}

void ApplyAnalogueJoystick(const host::JoystickReading& reading, uint16_t& padWord,
                           int32_t analogue[3]) {
    const Calibration c = CurrentCalibration();
    const int64_t x = reading.axis[host::JOY_AXIS_X];
    analogue[ANALOGUE_STEER] = std::clamp(ScaleAxis(x - c.min[0], c.scale[0]), 0, 255);

    // How far the accelerator and the brake are pushed, and the dead zone and scale of each.
    int64_t acceleratePush = 0;
    int64_t brakePush = 0;
    int64_t accelerateDead = c.deadZone[1];
    int64_t brakeDead = c.deadZone[1];
    float accelerateScale = c.scale[1];
    float brakeScale = c.scale[1];
    if (reading.controller) {
        // Every button counts, held alone or not: a gear change while braking is one press.
        for (int i = 0; i < host::JOY_CONTROLLER_BUTTONS; ++i)
            if (reading.buttons & (1u << i)) Press(padWord, CONTROLLER_ANALOGUE_BUTTONS[i]);
        ApplyPov(reading.pov, padWord);
        acceleratePush = TriggerPush(reading, c, host::JOY_AXIS_RIGHT_TRIGGER);
        brakePush = TriggerPush(reading, c, host::JOY_AXIS_LEFT_TRIGGER);
        accelerateDead = c.deadZone[host::JOY_AXIS_RIGHT_TRIGGER];
        brakeDead = c.deadZone[host::JOY_AXIS_LEFT_TRIGGER];
        accelerateScale = c.scale[host::JOY_AXIS_RIGHT_TRIGGER];
        brakeScale = c.scale[host::JOY_AXIS_LEFT_TRIGGER];
    } else {
        for (int i = 0; i < 4; ++i)
            if (reading.buttons == (1u << i)) Press(padWord, ANALOGUE_BUTTONS[i]);
        const int64_t y = reading.axis[host::JOY_AXIS_Y];
        const int64_t centre = c.centre[1];
        if (y < centre) acceleratePush = centre - y;
        if (y > centre) brakePush = y - centre;
    }

    int32_t accelerate = 0;
    int32_t brake = 0;
    if (acceleratePush > accelerateDead) {
        Press(padWord, PAD_FACE_DOWN);
        accelerate = ScaleAxis(acceleratePush, accelerateScale);
        if (accelerate > 240) accelerate = 255;
        if (accelerate < 40) accelerate = 0;
    }
    if (brakePush > brakeDead) {
        brake = ScaleAxis(brakePush, brakeScale);
        if (brake < 55) brake = 0;
        if (brake > 240) brake = 255;
    }
    analogue[ANALOGUE_ACCELERATE] = accelerate;
    analogue[ANALOGUE_BRAKE] = brake;
}
