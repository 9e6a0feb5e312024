// Joystick 1: the sdl back end's first joystick, or the scripted one of the headless back end.
#include "host/joystick.h"

#include <atomic>
#include <mutex>

#include "host/headless/joystick_controls.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace host {
namespace {

// Answers joystick queries from the sdl parts when that back end is current, and otherwise from a
// scripted joystick kept here. ScriptJoystick sets the capabilities and a resting reading, the
// setters change that reading, and ReadJoystick copies it out. The lock covers the scripted state,
// so a reader never sees half a change; the failure switch is a separate atomic.
std::mutex gLock;
bool gScripted = false;
JoystickCaps gCaps{};
JoystickReading gReading{};
std::atomic<bool> gFailReads{false};

bool UseSdl() {
    return CurrentBackend() == Backend::Sdl;
}

JoystickReading CentredReading(const JoystickCaps& caps) {
    JoystickReading reading{};
    // Halves the span before adding the minimum, so large limits cannot overflow as their sum
    // could. For 0 to 65535 the centre is 32767.
    for (int i = 0; i < JOY_AXIS_COUNT; ++i)
        reading.axis[i] = caps.axisMin[i] + (caps.axisMax[i] - caps.axisMin[i]) / 2;
    if (caps.controller) {
        reading.axis[JOY_AXIS_RIGHT_TRIGGER] = caps.axisMin[JOY_AXIS_RIGHT_TRIGGER];
        reading.axis[JOY_AXIS_LEFT_TRIGGER] = caps.axisMin[JOY_AXIS_LEFT_TRIGGER];
    }
    reading.pov = JOY_POV_CENTRED;
    reading.controller = caps.controller;
    return reading;
}

}  // namespace

int JoystickCount() {
    if (UseSdl()) return detail::Sdl().joystickCount();
    std::lock_guard<std::mutex> hold(gLock);
    return gScripted ? 1 : 0;
}

bool GetJoystickCaps(JoystickCaps& caps) {
    if (UseSdl()) return detail::Sdl().joystickCaps(caps);
    std::lock_guard<std::mutex> hold(gLock);
    if (!gScripted) return false;
    caps = gCaps;
    return true;
}

bool ReadJoystick(JoystickReading& reading) {
    // Tested before the back end is chosen, so a forced failure covers sdl too. Count and
    // capabilities still answer as usual.
    if (gFailReads.load()) return false;
    if (UseSdl()) return detail::Sdl().readJoystick(reading);
    std::lock_guard<std::mutex> hold(gLock);
    if (!gScripted) return false;
    reading = gReading;
    return true;
}

void CloseJoystick() {
    if (UseSdl()) detail::Sdl().closeJoystick();
}

JoystickCaps StandardJoystickCaps() {
    JoystickCaps caps{};
    // The limits cover every axis, beyond the four counted below; the minimums stay 0 from the
    // initialiser.
    for (int i = 0; i < JOY_AXIS_COUNT; ++i) caps.axisMax[i] = JOY_AXIS_MAX;
    caps.axes = 4;
    caps.buttons = 8;
    caps.pov = true;
    return caps;
}

JoystickCaps ControllerJoystickCaps() {
    JoystickCaps caps{};
    for (int i = 0; i < JOY_AXIS_COUNT; ++i) caps.axisMax[i] = JOY_AXIS_MAX;
    caps.axes = JOY_AXIS_COUNT;
    caps.buttons = JOY_CONTROLLER_BUTTONS;
    caps.pov = true;
    caps.controller = true;
    return caps;
}

void ScriptJoystick(const JoystickCaps& caps) {
    std::lock_guard<std::mutex> hold(gLock);
    gScripted = true;
    gCaps = caps;
    // Replaces the whole reading, so axes, buttons and hat set before this call are lost.
    gReading = CentredReading(caps);
}

void RemoveScriptedJoystick() {
    std::lock_guard<std::mutex> hold(gLock);
    gScripted = false;
    gCaps = {};
    gReading = {};
}

void SetJoystickAxis(int axis, uint32_t value) {
    // An axis out of range is ignored, but the value is stored as given, without holding it to the
    // scripted limits.
    if (axis < 0 || axis >= JOY_AXIS_COUNT) return;
    std::lock_guard<std::mutex> hold(gLock);
    gReading.axis[axis] = value;
}

void SetJoystickButtons(uint32_t buttons) {
    std::lock_guard<std::mutex> hold(gLock);
    gReading.buttons = buttons;
}

void SetJoystickPov(uint32_t pov) {
    std::lock_guard<std::mutex> hold(gLock);
    gReading.pov = pov;
}

void FailJoystickReads(bool fail) {
    gFailReads.store(fail);
}

}  // namespace host
