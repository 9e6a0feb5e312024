// The first SDL joystick, for host/joystick.cpp.
#pragma once

#include "host/joystick.h"

namespace host::sdl {

// Joysticks SDL knows; brings up SDL's joystick subsystem the first time (main thread).
int JoystickCount();
// Opens the first joystick when needed and describes it; false when there is none.
bool JoystickCaps(host::JoystickCaps& caps);
// Reads the first joystick as SDL last updated it (SDL updates it while events are pumped).
bool ReadJoystick(host::JoystickReading& reading);
// Closes the joystick and SDL's joystick subsystem (host stop).
void CloseJoystick();

}  // namespace host::sdl
