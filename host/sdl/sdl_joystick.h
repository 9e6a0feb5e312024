// The first SDL joystick, for host/joystick.cpp.
#pragma once

#include "host/joystick.h"

namespace host::sdl {

// Joysticks SDL knows; brings up SDL's game-controller subsystem the first time (main thread).
int JoystickCount();
// Opens the first joystick when needed (again after it was pulled out; a game controller in the
// controller layout) and describes it; false when there is none.
bool JoystickCaps(host::JoystickCaps& caps);
// Reads the first joystick as SDL last updated it (SDL updates it while events are pumped).
bool ReadJoystick(host::JoystickReading& reading);
// A device was plugged in (main thread, from the event pump): when the game has looked for a
// joystick and the one it had is gone, the first joystick is opened in its place, so that a
// controller pulled out and plugged in again mid-race drives again.
void JoystickAdded();
// Closes the joystick and SDL's game-controller subsystem (host stop).
void CloseJoystick();

}  // namespace host::sdl
