// The keyboard's controls for tests: a device that cannot be acquired, start-up calls that fail.
#pragma once

#include "host/keyboard.h"

namespace host {

// Acquiring fails (DIERR_OTHERAPPHASPRIO) from now on, or works again.
void FailKeyboardAcquire(bool fail);

// The next `times` calls of one start-up step answer `result`.
enum class KeyboardCall {
    CreateInputService,
    CreateDevice,
    SetDataFormat,
    SetCooperativeLevel,
    GetCaps,
    Acquire,
};
void FailKeyboardCall(KeyboardCall call, InputResult result, int times = 1);

}  // namespace host
