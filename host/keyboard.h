// The keyboard: a 256-byte key state indexed by PC scan code (set 1), 0x80 while a key is down.
#pragma once

#include <cstdint>

#include "host/window.h"

namespace host {

// Copies the current key state (any thread). False when the keyboard cannot be read.
bool ReadKeyState(uint8_t state[256]);

// True while the key with this scan code is down.
bool KeyIsDown(uint8_t scanCode);

// The back ends (and headless scripts) report key changes here.
void SetKeyDown(uint8_t scanCode, bool down);
void ClearKeyState();

// The keyboard device the game reads: it must be acquired first, and it loses its input when the
// window loses the focus. ReadKeyState above reads the key state whatever the device's state.
enum class KeyboardStatus {
    Ok,           // the key state was read
    InputLost,    // the device lost its input since the last read; it is no longer acquired
    NotAcquired,  // the device is not acquired
};

// Result codes of the input service's calls.
using InputResult = uint32_t;
enum : InputResult {
    DI_OK = 0,
    // Generic failures, with the system's common values (the display card's codes of the same
    // names have them too).
    DIERR_GENERIC = 0x80004005u,
    DIERR_OUTOFMEMORY = 0x8007000Eu,
    DIERR_INVALIDPARAM = 0x80070057u,  // also: acquiring a device that has no data format
    // The input service's own codes (numbers of our own).
    DIERR_ACQUIRED = 0x887A0001u,         // the device is acquired already
    DIERR_OTHERAPPHASPRIO = 0x887A0002u,  // access not granted
    DIERR_NOTINITIALIZED = 0x887A0003u,   // there is no device
    DIERR_DEVICENOTREG = 0x887A0004u,     // no such device on this machine
};

// Cooperative levels of the keyboard device.
enum : uint32_t {
    DISCL_EXCLUSIVE = 1u << 0,
    DISCL_NONEXCLUSIVE = 1u << 1,
    DISCL_FOREGROUND = 1u << 2,
    DISCL_BACKGROUND = 1u << 3,
};

// The device's capabilities block.
struct KeyboardCaps {
    uint32_t size = sizeof(KeyboardCaps);
    uint32_t flags = 0;  // DIDC_ATTACHED
    uint32_t deviceType = 0;
    uint32_t axes = 0;
    uint32_t buttons = 0;  // the keys the device knows
    uint32_t povs = 0;
};
static_assert(sizeof(KeyboardCaps) == 24);
constexpr uint32_t DIDC_ATTACHED = 1;
constexpr uint32_t DIDEVTYPE_KEYBOARD = 3;

// The keyboard's start-up, in the order the game makes the calls. Each answers DI_OK or the code
// of its failure.
// A new input service for the program; the device of an earlier one goes with it.
InputResult CreateInputService();
// The system keyboard: a new device, not acquired and without a data format, in place of any
// earlier one. When it fails there is no device.
InputResult CreateKeyboardDevice();
// The data format of 256 key states.
InputResult SetKeyboardDataFormat();
// One of exclusive and non-exclusive with one of foreground and background, else
// DIERR_INVALIDPARAM.
InputResult SetKeyboardCooperativeLevel(WindowHandle window, uint32_t flags);
InputResult GetKeyboardCaps(KeyboardCaps& caps);
// Lets go of the device and the input service: no device until the next CreateKeyboardDevice.
void ReleaseKeyboardDevice();

// Acquires the device (any thread); false when it is refused, with the code in result when asked
// (DIERR_INVALIDPARAM without a data format, DIERR_NOTINITIALIZED without a device). Acquiring
// an acquired device succeeds.
bool AcquireKeyboard(InputResult* result = nullptr);
// Lets go of the device.
void UnacquireKeyboard();
// Reads the device (any thread); the key state is copied only when the result is Ok.
KeyboardStatus ReadKeyboardDevice(uint8_t state[256]);
// The device loses its input (the window lost the focus; tests).
void LoseKeyboardInput();

// Host start and stop: the system keyboard's device as the start-up leaves it (created, with
// its data format, not acquired), acquiring allowed, no failures armed.
void ResetKeyboardDevice();

}  // namespace host
