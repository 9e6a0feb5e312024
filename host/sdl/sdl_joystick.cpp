// The first SDL joystick as joystick 1. A device SDL knows as a game controller (its mapping
// database, or SDL_GAMECONTROLLERCONFIG) is read in the controller layout; any other raw: its axes
// shifted to 0..65535, its buttons in its own order, its first hat.
#include "host/sdl/sdl_joystick.h"

#include <SDL.h>

#include <mutex>

namespace host::sdl {
namespace {

std::mutex gLock;
SDL_Joystick* gStick = nullptr;
SDL_GameController* gController = nullptr;  // set when gStick is read in the controller layout

// The controller layout's buttons, by their numbers in host/joystick.h.
constexpr SDL_GameControllerButton LAYOUT_BUTTONS[JOY_CONTROLLER_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// The controller subsystem (which brings up the joystick one and reads the mappings of
// SDL_GAMECONTROLLERCONFIG when it starts). SDL_Quit at host stop takes it down with the rest.
bool Subsystem() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) return true;
    gStick = nullptr;  // whatever was open went with the subsystem
    gController = nullptr;
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void CloseOpen() {
    if (gController != nullptr) {
        SDL_GameControllerClose(gController);  // closes its joystick too
    } else if (gStick != nullptr) {
        SDL_JoystickClose(gStick);
    }
    gController = nullptr;
    gStick = nullptr;
}

// Opens the first joystick, or keeps the one that is open while it stays plugged in.
bool OpenFirst() {
    if (!Subsystem()) return false;
    if (gStick != nullptr && SDL_JoystickGetAttached(gStick)) return true;
    CloseOpen();
    if (SDL_NumJoysticks() < 1) return false;
    if (SDL_IsGameController(0)) {
        gController = SDL_GameControllerOpen(0);
        if (gController != nullptr) gStick = SDL_GameControllerGetJoystick(gController);
    }
    if (gStick == nullptr) {
        gController = nullptr;
        gStick = SDL_JoystickOpen(0);
    }
    return gStick != nullptr;
}

uint32_t AxisValue(Sint16 value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768);
}

// A trigger's 0..32767 as 0..65535, 0 at rest.
uint32_t TriggerValue(Sint16 value) {
    const uint32_t v = value > 0 ? static_cast<uint32_t>(value) : 0;
    return v * 2 + v / 16384;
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

// The d-pad as a hat; opposite directions held together cancel.
Uint8 DpadHat(SDL_GameController* pad) {
    const auto held = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    const bool up = held(SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool down = held(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool right = held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Uint8 hat = SDL_HAT_CENTERED;
    if (up != down) hat |= up ? SDL_HAT_UP : SDL_HAT_DOWN;
    if (left != right) hat |= left ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
    return hat;
}

void ReadController(host::JoystickReading& reading) {
    SDL_GameController* pad = gController;
    reading.axis[JOY_AXIS_X] = AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    reading.axis[JOY_AXIS_Y] = AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    reading.axis[JOY_AXIS_RIGHT_TRIGGER] =
        TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    reading.axis[JOY_AXIS_LEFT_TRIGGER] =
        TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    reading.axis[JOY_AXIS_U] =
        AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX));
    reading.axis[JOY_AXIS_V] =
        AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    for (int i = 0; i < JOY_CONTROLLER_BUTTONS; ++i)
        if (SDL_GameControllerGetButton(pad, LAYOUT_BUTTONS[i])) reading.buttons |= 1u << i;
    reading.pov = HatToPov(DpadHat(pad));
    reading.controller = true;
}

void ReadRaw(host::JoystickReading& reading) {
    const int axes = SDL_JoystickNumAxes(gStick);
    for (int i = 0; i < JOY_AXIS_COUNT; ++i)
        reading.axis[i] = i < axes ? AxisValue(SDL_JoystickGetAxis(gStick, i)) : 0;
    const int buttons = SDL_JoystickNumButtons(gStick);
    for (int i = 0; i < buttons && i < JOY_MAX_BUTTONS; ++i)
        if (SDL_JoystickGetButton(gStick, i)) reading.buttons |= 1u << i;
    reading.pov =
        SDL_JoystickNumHats(gStick) > 0 ? HatToPov(SDL_JoystickGetHat(gStick, 0)) : JOY_POV_CENTRED;
}

}  // namespace

int JoystickCount() {
    std::lock_guard<std::mutex> hold(gLock);
    if (!Subsystem()) return 0;
    const int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

bool JoystickCaps(host::JoystickCaps& caps) {
    std::lock_guard<std::mutex> hold(gLock);
    if (!OpenFirst()) return false;
    if (gController != nullptr) {
        caps = host::ControllerJoystickCaps();
        return true;
    }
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
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
    if (gStick == nullptr || !SDL_JoystickGetAttached(gStick)) return false;
    reading = {};
    if (gController != nullptr) {
        ReadController(reading);
    } else {
        ReadRaw(reading);
    }
    return true;
}

void JoystickAdded() {
    std::lock_guard<std::mutex> hold(gLock);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    OpenFirst();
}

void CloseJoystick() {
    std::lock_guard<std::mutex> hold(gLock);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        gStick = nullptr;
        gController = nullptr;
        return;
    }
    CloseOpen();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace host::sdl
