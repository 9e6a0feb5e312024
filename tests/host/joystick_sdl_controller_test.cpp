// The sdl joystick with SDL's virtual devices: a game controller in the controller layout, a
// device SDL has no mapping for read raw, a mapping given in SDL_GAMECONTROLLERCONFIG, and a
// controller pulled out and plugged in again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/joystick.h"
#include "host/sdl/sdl_joystick.h"

namespace {

class SdlControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own hold on the joystick subsystem keeps its virtual devices while the host
        // brings its game-controller subsystem up and down.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
    }
    void TearDown() override {
        host::sdl::CloseJoystick();
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        if (stick_ != nullptr) SDL_JoystickClose(stick_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }

    // A game controller with every button and axis SDL names, at rest.
    void AttachController() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "Kestrel test pad";
        Attach(desc);
        Rest();
    }

    // A device of three axes, five buttons and a hat that SDL has no mapping for.
    void AttachRaw(const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 3;
        desc.nbuttons = 5;
        desc.nhats = 1;
        desc.name = name;
        Attach(desc);
    }

    void Attach(const SDL_VirtualJoystickDesc& desc) {
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        stick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(stick_, nullptr) << SDL_GetError();
    }

    // Sticks centred, triggers and buttons released (a virtual trigger rests at the axis' low
    // end, as a real one does).
    void Rest() {
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) SetAxis(axis, 0);
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SetButton(b, false);
    }
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(stick_, axis, value); }
    void SetButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(stick_, button, down ? 1 : 0);
    }

    // What joystick 1 reads once SDL has taken in the device's state.
    host::JoystickReading Read() {
        SDL_JoystickUpdate();
        host::JoystickReading reading{};
        EXPECT_TRUE(host::sdl::ReadJoystick(reading));
        return reading;
    }

    std::string Guid() const {
        char text[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device_), text, sizeof text);
        return text;
    }

    int device_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

TEST_F(SdlControllerTest, AControllerIsReadInTheLayout) {
    AttachController();
    host::JoystickCaps caps{};
    ASSERT_EQ(host::sdl::JoystickCount(), 1);
    ASSERT_TRUE(host::sdl::JoystickCaps(caps));
    EXPECT_TRUE(caps.controller);
    EXPECT_EQ(caps.axes, 6u);
    EXPECT_EQ(caps.buttons, uint32_t{host::JOY_CONTROLLER_BUTTONS});
    EXPECT_TRUE(caps.pov);
    EXPECT_EQ(caps.axisMax[host::JOY_AXIS_RIGHT_TRIGGER], host::JOY_AXIS_MAX);

    // At rest: sticks centred, both triggers 0, nothing held.
    host::JoystickReading rest = Read();
    EXPECT_TRUE(rest.controller);
    EXPECT_EQ(rest.axis[host::JOY_AXIS_X], 32768u);
    EXPECT_EQ(rest.axis[host::JOY_AXIS_Y], 32768u);
    EXPECT_EQ(rest.axis[host::JOY_AXIS_RIGHT_TRIGGER], 0u);
    EXPECT_EQ(rest.axis[host::JOY_AXIS_LEFT_TRIGGER], 0u);
    EXPECT_EQ(rest.buttons, 0u);
    EXPECT_EQ(rest.pov, host::JOY_POV_CENTRED);

    struct AxisCase {
        int sdlAxis;
        Sint16 value;
        int axis;
        uint32_t reads;
    };
    const AxisCase axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MIN, host::JOY_AXIS_X, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX, host::JOY_AXIS_X, 65535},
        {SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN, host::JOY_AXIS_Y, 0},
        {SDL_CONTROLLER_AXIS_LEFTY, 16384, host::JOY_AXIS_Y, 49152},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX, host::JOY_AXIS_RIGHT_TRIGGER,
         65535},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, host::JOY_AXIS_RIGHT_TRIGGER, 32766},  // half way
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MAX, host::JOY_AXIS_LEFT_TRIGGER,
         65535},
        {SDL_CONTROLLER_AXIS_RIGHTX, SDL_JOYSTICK_AXIS_MAX, host::JOY_AXIS_U, 65535},
        {SDL_CONTROLLER_AXIS_RIGHTY, SDL_JOYSTICK_AXIS_MIN, host::JOY_AXIS_V, 0},
    };
    for (const AxisCase& c : axes) {
        Rest();
        SetAxis(c.sdlAxis, c.value);
        const host::JoystickReading r = Read();
        EXPECT_EQ(r.axis[c.axis], c.reads) << "SDL axis " << c.sdlAxis << " at " << c.value;
        for (int other = 0; other < host::JOY_AXIS_COUNT; ++other) {
            if (other != c.axis) {
                EXPECT_EQ(r.axis[other], rest.axis[other]) << c.sdlAxis;
            }
        }
    }

    struct ButtonCase {
        int sdlButton;
        int button;
    };
    const ButtonCase buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, host::JOY_BUTTON_SOUTH},
        {SDL_CONTROLLER_BUTTON_B, host::JOY_BUTTON_EAST},
        {SDL_CONTROLLER_BUTTON_X, host::JOY_BUTTON_WEST},
        {SDL_CONTROLLER_BUTTON_Y, host::JOY_BUTTON_NORTH},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, host::JOY_BUTTON_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, host::JOY_BUTTON_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_BACK, host::JOY_BUTTON_BACK},
        {SDL_CONTROLLER_BUTTON_START, host::JOY_BUTTON_START},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, host::JOY_BUTTON_LEFT_STICK},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, host::JOY_BUTTON_RIGHT_STICK},
    };
    for (const ButtonCase& c : buttons) {
        Rest();
        SetButton(c.sdlButton, true);
        const host::JoystickReading r = Read();
        EXPECT_EQ(r.buttons, 1u << c.button) << "SDL button " << c.sdlButton;
        EXPECT_EQ(r.pov, host::JOY_POV_CENTRED) << c.sdlButton;
    }
    // The guide button has no number: the system often takes it.
    Rest();
    SetButton(SDL_CONTROLLER_BUTTON_GUIDE, true);
    EXPECT_EQ(Read().buttons, 0u);

    struct PadCase {
        bool up, down, left, right;
        uint32_t pov;
    };
    const PadCase dpad[] = {
        {true, false, false, false, 0},
        {false, false, false, true, 9000},
        {false, true, false, false, 18000},
        {false, true, true, false, 22500},
        {true, false, true, false, 31500},
        {true, true, false, false, host::JOY_POV_CENTRED},  // opposites cancel
        {true, true, false, true, 9000},
    };
    for (const PadCase& c : dpad) {
        Rest();
        SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, c.up);
        SetButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, c.down);
        SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.left);
        SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.right);
        const host::JoystickReading r = Read();
        EXPECT_EQ(r.pov, c.pov) << c.up << c.down << c.left << c.right;
        EXPECT_EQ(r.buttons, 0u);
    }
}

TEST_F(SdlControllerTest, ADeviceWithoutAMappingIsReadRaw) {
    AttachRaw("Kestrel test stick");
    host::JoystickCaps caps{};
    ASSERT_TRUE(host::sdl::JoystickCaps(caps));
    EXPECT_FALSE(caps.controller);
    EXPECT_EQ(caps.axes, 3u);
    EXPECT_EQ(caps.buttons, 5u);
    EXPECT_TRUE(caps.pov);

    SetAxis(0, SDL_JOYSTICK_AXIS_MAX);
    SetAxis(1, 0);
    SetAxis(2, SDL_JOYSTICK_AXIS_MIN);  // a trigger of such a device reads its own way
    SetButton(0, true);
    SetButton(4, true);
    SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_LEFTUP);
    const host::JoystickReading r = Read();
    EXPECT_FALSE(r.controller);
    EXPECT_EQ(r.axis[0], 65535u);
    EXPECT_EQ(r.axis[1], 32768u);
    EXPECT_EQ(r.axis[2], 0u);
    EXPECT_EQ(r.axis[3], 0u);  // no such axis
    EXPECT_EQ(r.buttons, 0x11u);
    EXPECT_EQ(r.pov, 31500u);
}

TEST_F(SdlControllerTest, AMappingFromTheEnvironmentPutsAWheelInTheLayout) {
    // A wheel SDL does not know: its wheel on axis 0, its pedals on axes 1 and 2 resting at the
    // low end, its paddles on buttons 3 and 4.
    AttachRaw("Kestrel test wheel");
    // The device's GUID without its name check (bytes 2 and 3), as the mapping database has them.
    std::string guid = Guid();
    guid.replace(4, 4, "0000");
    // SDL reads the variable when its joystick subsystem starts, as at the program's start.
    SDL_JoystickClose(stick_);
    SDL_JoystickDetachVirtual(device_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    const std::string mapping = guid +
                                ",Kestrel test wheel,leftx:a0,righttrigger:a1,lefttrigger:a2,"
                                "a:b0,b:b1,start:b2,leftshoulder:b3,rightshoulder:b4,"
                                "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";
    setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    AttachRaw("Kestrel test wheel");
    host::JoystickCaps caps{};
    ASSERT_TRUE(host::sdl::JoystickCaps(caps));
    EXPECT_TRUE(caps.controller);

    SetAxis(0, SDL_JOYSTICK_AXIS_MIN);
    SetAxis(1, SDL_JOYSTICK_AXIS_MIN);
    SetAxis(2, SDL_JOYSTICK_AXIS_MIN);
    host::JoystickReading r = Read();
    EXPECT_EQ(r.axis[host::JOY_AXIS_X], 0u);  // wheel turned fully left
    EXPECT_EQ(r.axis[host::JOY_AXIS_RIGHT_TRIGGER], 0u);
    EXPECT_EQ(r.axis[host::JOY_AXIS_LEFT_TRIGGER], 0u);

    SetAxis(1, SDL_JOYSTICK_AXIS_MAX);  // accelerator floored
    SetButton(4, true);
    SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_DOWN);
    r = Read();
    EXPECT_EQ(r.axis[host::JOY_AXIS_RIGHT_TRIGGER], 65535u);
    EXPECT_EQ(r.axis[host::JOY_AXIS_LEFT_TRIGGER], 0u);
    EXPECT_EQ(r.buttons, 1u << host::JOY_BUTTON_RIGHT_SHOULDER);
    EXPECT_EQ(r.pov, 18000u);
}

TEST_F(SdlControllerTest, APulledOutControllerReadsNothingUntilItIsBack) {
    AttachController();
    host::JoystickCaps caps{};
    ASSERT_TRUE(host::sdl::JoystickCaps(caps));
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX);
    EXPECT_EQ(Read().axis[host::JOY_AXIS_RIGHT_TRIGGER], 65535u);

    SDL_JoystickClose(stick_);
    stick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0);
    device_ = -1;
    SDL_JoystickUpdate();
    host::JoystickReading reading{};
    EXPECT_FALSE(host::sdl::ReadJoystick(reading));
    EXPECT_FALSE(host::sdl::JoystickCaps(caps));

    // Plugged in again: the event pump's word opens it, and it reads at rest.
    AttachController();
    host::sdl::JoystickAdded();
    reading = Read();
    EXPECT_TRUE(reading.controller);
    EXPECT_EQ(reading.axis[host::JOY_AXIS_RIGHT_TRIGGER], 0u);
}

TEST_F(SdlControllerTest, NothingIsOpenedBeforeTheGameLooks) {
    AttachController();
    host::sdl::JoystickAdded();
    host::JoystickReading reading{};
    EXPECT_FALSE(host::sdl::ReadJoystick(reading));
}

}  // namespace
