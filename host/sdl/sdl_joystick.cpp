// The first SDL joystick as joystick 1: axes shifted to 0..65535, buttons, the first hat.
#include "host/sdl/sdl_joystick.h"

#include <SDL.h>

#include <mutex>

namespace host::sdl {
namespace {

std::mutex gLock;
bool gSubsystem = false;
SDL_Joystick* gStick = nullptr;

// Opens the first joystick, or keeps the one that is open while it stays plugged in.
bool OpenFirst() {
    if (!gSubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        gSubsystem = true;
    }
    if (gStick != nullptr && SDL_JoystickGetAttached(gStick)) return true;
    if (gStick != nullptr) {
        SDL_JoystickClose(gStick);
        gStick = nullptr;
    }
    if (SDL_NumJoysticks() < 1) return false;
    gStick = SDL_JoystickOpen(0);
    return gStick != nullptr;
}

uint32_t AxisValue(Sint16 value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768);
}

uint32_t HatToPov(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return JOY_POV_CENTRED;
    }
}

}  // namespace

int JoystickCount() {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gSubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
        gSubsystem = true;
    }
    const int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

bool JoystickCaps(host::JoystickCaps& caps) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!OpenFirst()) return false;
    caps = {};
    const int axes = SDL_JoystickNumAxes(gStick);
    const int buttons = SDL_JoystickNumButtons(gStick);
    for (int i = 0; i < JOY_AXIS_COUNT; ++i) caps.axisMax[i] = JOY_AXIS_MAX;
    caps.axes =
        static_cast<uint32_t>(axes < JOY_AXIS_COUNT ? (axes > 0 ? axes : 0) : JOY_AXIS_COUNT);
    caps.buttons = static_cast<uint32_t>(buttons < JOY_MAX_BUTTONS ? (buttons > 0 ? buttons : 0)
                                                                   : JOY_MAX_BUTTONS);
    caps.pov = SDL_JoystickNumHats(gStick) > 0;
    return true;
}

bool ReadJoystick(host::JoystickReading& reading) {
    std::lock_guard<std::mutex> hold(gLock);
    // Opening belongs to the main thread (capabilities); a reader only reads what is open.
    if (gStick == nullptr || !SDL_JoystickGetAttached(gStick)) return false;
    reading = {};
    const int axes = SDL_JoystickNumAxes(gStick);
    for (int i = 0; i < JOY_AXIS_COUNT; ++i)
        reading.axis[i] = i < axes ? AxisValue(SDL_JoystickGetAxis(gStick, i)) : 0;
    const int buttons = SDL_JoystickNumButtons(gStick);
    for (int i = 0; i < buttons && i < JOY_MAX_BUTTONS; ++i)
        if (SDL_JoystickGetButton(gStick, i)) reading.buttons |= 1u << i;
    reading.pov =
        SDL_JoystickNumHats(gStick) > 0 ? HatToPov(SDL_JoystickGetHat(gStick, 0)) : JOY_POV_CENTRED;
    return true;
}

void CloseJoystick() {
    std::lock_guard<std::mutex> hold(gLock);
    if (gStick != nullptr) SDL_JoystickClose(gStick);
    gStick = nullptr;
    if (gSubsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    gSubsystem = false;
}

}  // namespace host::sdl
