// Joystick 1: its capabilities and readings. The sdl back end reads the first SDL joystick (a
// device SDL knows as a game controller in the controller layout below, any other raw); the
// headless one reads a joystick that tests put in place (host/headless/joystick_controls.h).
#pragma once

#include <cstdint>

namespace host {

// Axes in the order the game names them.
enum : int { JOY_AXIS_X, JOY_AXIS_Y, JOY_AXIS_Z, JOY_AXIS_R, JOY_AXIS_U, JOY_AXIS_V };
constexpr int JOY_AXIS_COUNT = 6;
constexpr uint32_t JOY_AXIS_MAX = 65535;
constexpr uint32_t JOY_AXIS_CENTRE = 32767;
// Point of view in hundredths of a degree clockwise from forward; this when nothing is pushed.
constexpr uint32_t JOY_POV_CENTRED = 0xFFFF;
constexpr int JOY_MAX_BUTTONS = 32;

// The controller layout, the same for every game controller (pads and wheels): X and Y the left
// stick (a wheel's wheel on X), the hat the d-pad, Z the right and R the left trigger (a wheel's
// accelerator and brake pedals) from 0 at rest to the maximum fully pressed, U and V the right
// stick; the buttons on these numbers (bit n of the reading for button n + 1).
constexpr int JOY_AXIS_RIGHT_TRIGGER = JOY_AXIS_Z;
constexpr int JOY_AXIS_LEFT_TRIGGER = JOY_AXIS_R;
enum : int {
    JOY_BUTTON_SOUTH,  // A on most pads, cross on others
    JOY_BUTTON_EAST,   // B, circle
    JOY_BUTTON_WEST,   // X, square
    JOY_BUTTON_NORTH,  // Y, triangle
    JOY_BUTTON_LEFT_SHOULDER,
    JOY_BUTTON_RIGHT_SHOULDER,
    JOY_BUTTON_BACK,
    JOY_BUTTON_START,
    JOY_BUTTON_LEFT_STICK,
    JOY_BUTTON_RIGHT_STICK,
};
constexpr int JOY_CONTROLLER_BUTTONS = 10;

struct JoystickCaps {
    uint32_t axisMin[JOY_AXIS_COUNT];
    uint32_t axisMax[JOY_AXIS_COUNT];
    uint32_t axes;     // axes the stick has (the others read their minimum)
    uint32_t buttons;  // buttons the stick has, at most JOY_MAX_BUTTONS
    bool pov;          // true when it has a point-of-view hat
    bool controller;   // true for a game controller, read in the controller layout
};

struct JoystickReading {
    uint32_t axis[JOY_AXIS_COUNT];  // within the axis' minimum and maximum
    uint32_t buttons;               // bit n set while button n + 1 is held
    uint32_t pov;                   // JOY_POV_CENTRED or 0 to 35900
    bool controller;                // true when read in the controller layout
};

// Joysticks the system knows (0 when none is plugged in).
int JoystickCount();

// Capabilities of joystick 1; false when there is none.
bool GetJoystickCaps(JoystickCaps& caps);

// Reads joystick 1 (any thread); false when there is none, it was pulled out or it cannot be
// read. A device plugged in later is opened by the next GetJoystickCaps.
bool ReadJoystick(JoystickReading& reading);

// Lets go of joystick 1 (shut-down); the next look finds it again.
void CloseJoystick();

// The capabilities of a game controller: every axis 0 to 65535, all six, the controller buttons,
// the d-pad as a hat.
JoystickCaps ControllerJoystickCaps();

}  // namespace host
