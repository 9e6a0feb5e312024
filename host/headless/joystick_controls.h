// The joystick's controls for tests: a joystick plugged in, moved and pulled out by hand, and
// reads that fail.
#pragma once

#include <cstdint>

#include "host/joystick.h"

namespace host {

// The capabilities of a plain stick: every axis 0 to 65535, X, Y, Z and R, 8 buttons, a hat.
JoystickCaps StandardJoystickCaps();

// Headless: a joystick with these capabilities is plugged in, centred (a controller's triggers
// at rest), no button held.
void ScriptJoystick(const JoystickCaps& caps);
// Headless: the joystick is unplugged.
void RemoveScriptedJoystick();
// Headless: what the scripted joystick reads from now on.
void SetJoystickAxis(int axis, uint32_t value);
void SetJoystickButtons(uint32_t buttons);
void SetJoystickPov(uint32_t pov);
// Either back end: make reads fail (a joystick that stops answering).
void FailJoystickReads(bool fail);

}  // namespace host
