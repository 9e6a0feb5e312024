// Keyboard and joystick: the key state, joystick 1 and its calibration, and the keyboard services
// of the menus (text entry, waiting for a key).
#pragma once

#include <atomic>
#include <cstdint>

#include "host/joystick.h"
#include "platform/input_published.h"

// Control source of the local player, and how the joystick is read.
enum : uint32_t { CONTROL_KEYBOARD = 1, CONTROL_JOYSTICK = 2 };
enum : uint32_t { JOY_DIGITAL = 1, JOY_ANALOGUE = 2 };

// Calibrated axes: X, Y, Z and R.
constexpr int JOY_CALIBRATED_AXES = 4;

// The whole key state, indexed by key code; non-zero = held.
struct KeyArray {
    uint8_t Keys[256];
};

// The last key state read, by the tick or by the main thread; each read replaces it whole.
extern Published<KeyArray> KeyState;
extern std::atomic<uint32_t> KeyboardAcquired;
extern std::atomic<uint32_t> ControlMode;      // CONTROL_KEYBOARD or CONTROL_JOYSTICK
extern std::atomic<uint32_t> JoyType;          // JOY_DIGITAL or JOY_ANALOGUE
extern std::atomic<uint32_t> JoystickPresent;  // 1: a centred joystick was found

// Joystick calibration, set by InitDirectInput before the tick runs, or by LookForJoystick while
// the keyboard is in use.
extern uint32_t JoyMin[JOY_CALIBRATED_AXES];
extern uint32_t JoyRange[JOY_CALIBRATED_AXES];
extern uint32_t JoyCentre[JOY_CALIBRATED_AXES];
extern uint32_t JoyDeadZone[JOY_CALIBRATED_AXES];
extern float JoyScale[JOY_CALIBRATED_AXES];

// Start-up: acquires the keyboard, looks for a centred joystick 1 and calibrates it, selects key
// preset 0 and the control mode (the joystick when there is one), and the race's key mode.
void InitDirectInput();

// Looks for joystick 1 again (the controller screen, every frame): a joystick plugged in after
// the start is opened, and calibrated and offered (JoystickPresent 1) when none was and its
// stick is centred. One that was found stays offered when it is pulled out; its reads then fail
// and it presses nothing until it is back. The control mode is left to the caller.
void LookForJoystick();

// Shut-down: lets go of the keyboard and the joystick.
void ReleaseDirectInput();

// Reads the keyboard into KeyState. When input was lost the keyboard is acquired again and
// KeyState keeps what it held.
void ReadKeyboard();

// The character on a key: A to Z for the letter keys, the digits of the top row, a space for
// SPACE; 0 for every other key.
char KeyToChar(uint32_t keyCode);

// The character of the lowest-numbered key held in KeyState as last read, 0 when none is held.
// The front end's name entry uses it.
char GetKeyChar();

// Waits for a key or joystick button 1 to 4, showing the screen picture once per poll. Returns
// the code of the lowest-numbered key held, or -1 when a button, the poll limit (0: none) or the
// end of the program ended the wait. The title picture waits up to 300 polls.
int32_t WaitKeyOrButton(int32_t polls);

// Reads the keyboard until a key is held and returns its code; -1 when the program ends first.
int32_t WaitAnyKey();

// The joystick as a digital pad: buttons 1 to 8 and the X and Y axes press pad buttons (cleared
// bits of padWord). In the front end (phase) button 2 held alone also presses START. A game
// controller's buttons fall where a console pad has them (south FACE DOWN, east FACE RIGHT, west
// FACE LEFT, north FACE UP, the shoulders L1 and R1, the triggers past their dead zone L2 and R2,
// back SELECT, start START), the d-pad and the stick press the directions, and B held alone in
// the front end also presses START.
void ApplyDigitalJoystick(const host::JoystickReading& reading, int32_t phase, uint16_t& padWord);

// The joystick as an analogue pad: one of buttons 1 to 4 held alone presses a button, pushing the
// stick up presses FACE DOWN; steering, accelerate and brake (0 to 255) go to analogue[]. A game
// controller steers with its stick (a wheel with its wheel), accelerates with the right trigger
// (which also presses FACE DOWN) and brakes with the left, each as far as half the stick's
// travel; its buttons press as in the digital pad, except that the shoulders are L2 and R2, and
// the d-pad presses the directions.
void ApplyAnalogueJoystick(const host::JoystickReading& reading, uint16_t& padWord,
                           int32_t analogue[3]);
