// The keyboard: a 256-byte key state indexed by PC scan code (set 1), 0x80 while a key is down.
#pragma once

#include <cstdint>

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

// Acquires the device (any thread); false when it is refused.
bool AcquireKeyboard();
// Lets go of the device.
void UnacquireKeyboard();
// Reads the device (any thread); the key state is copied only when the result is Ok.
KeyboardStatus ReadKeyboardDevice(uint8_t state[256]);
// The device loses its input (the window lost the focus; tests).
void LoseKeyboardInput();
// Tests: acquiring fails from now on, or works again.
void FailKeyboardAcquire(bool fail);
// Host start and stop: not acquired, acquiring allowed.
void ResetKeyboardDevice();

}  // namespace host
