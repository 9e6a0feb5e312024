// The input tests' shared state resets and pads.
#include "tests/support/input_state.h"

#include "host/keyboard.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"

namespace testing_support {

// Puts the input globals back to known values, so that what one test leaves does not reach the
// next. Keyboard and control words, link and pause words, and pads are reset separately, so a test
// calls what it needs.
void ResetTickInputs() {
    host::ClearKeyState();
    Quit = 0;
    VBLPaused = 0;
    MenuInputMode = 0;
    ControlMode = CONTROL_KEYBOARD;
    host::ResetKeyboardDevice();
    host::AcquireKeyboard();
    KeyboardAcquired = 1;
    Link.link = 0;
    Suspend = 0;
    StartDelay = 0;
}

void ResetTickWords() {
    LinkRunning = 0;
    LinkAborted = 0;
    LinkPacedBySteps = 0;
    MachineNumber = 0;
    TickSeenLink = 0;
    TickSeenMachine = 0;
    TickBusy = 0;
    PauseDisabled = 0;
    PitMenuShown = 0;
}

void IdleLocalPads() {
    for (int i = 0; i < 2; ++i) {
        // Current and previous words get the same released value, so no change shows between them.
        PauseButtons[i] = PausePrevButtons[i] = 0xFFFF;
        LocalPads[i].Store(IdlePadPacket());
    }
}

PadPacket Pressed(uint16_t buttons) {
    PadPacket pad = IdlePadPacket();
    // Active low: 0x0040 pressed is stored as 0xFFBF.
    pad.Buttons = static_cast<uint16_t>(~buttons);
    return pad;
}

}  // namespace testing_support
