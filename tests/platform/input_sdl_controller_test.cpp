// The input tick on the sdl host with one of SDL's virtual game controllers: found at start-up,
// read as an analogue pad in a race, and an empty pad once it is pulled out mid-race.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"
#include "host/joystick.h"
#include "host/sdl/sdl_install.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"

namespace {

class SdlControllerTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        host::InstallSdlBackend();
        host::Settings settings;
        settings.backend = host::Backend::Sdl;
        settings.backendChosen = true;
        ASSERT_TRUE(host::Start(settings));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        testing_support::ResetTickInputs();
        ProgramPhase = PHASE_RACE;
        SetReplayMode(REPLAY_OFF, 1);
    }
    void TearDown() override {
        ReleaseDirectInput();
        if (stick_ != nullptr) SDL_JoystickClose(stick_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        host::Stop();  // SDL goes down with the host
    }

    void AttachController() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "Kestrel test pad";
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        stick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(stick_, nullptr);
        SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
        SDL_JoystickUpdate();
    }

    // One tick after SDL took in the device's state; the packet that entered the queue.
    PadPacket Tick() {
        SDL_JoystickUpdate();
        VBLTick();
        return OutgoingPad;
    }

    int device_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

TEST_F(SdlControllerTickTest, PullingTheControllerOutMidRaceGivesAnEmptyPad) {
    AttachController();
    InitDirectInput();
    ASSERT_EQ(JoystickPresent.load(), 1u);  // its triggers at rest do not count as off centre
    JoyType = JOY_ANALOGUE;
    ResetInputQueue();

    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX);
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualButton(stick_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    PadPacket pad = Tick();
    EXPECT_EQ(PadType(pad), PAD_TYPE_ANALOGUE);
    EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_ACCELERATE]}, 255);
    EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_STEER]}, 0);
    EXPECT_EQ(static_cast<uint16_t>(~pad.Buttons), PAD_R2);

    SDL_JoystickClose(stick_);
    stick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0);
    device_ = -1;
    pad = Tick();
    EXPECT_EQ(pad.Status, PAD_STATUS_PRESENT);
    EXPECT_EQ(static_cast<uint16_t>(~pad.Buttons), 0);
    EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_ACCELERATE]}, 0);
    EXPECT_EQ(int32_t{pad.Analogue[ANALOGUE_BRAKE]}, 0);
}

}  // namespace
