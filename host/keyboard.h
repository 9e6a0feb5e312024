// The keyboard: a 256-byte key state indexed by PC scan code (set 1), 0x80 while a key is down.
#pragma once

#include <cstdint>

namespace host {

// Copies the current key state. False when the keyboard cannot be read (lost or not acquired).
bool ReadKeyState(uint8_t state[256]);

// The back ends (and headless scripts) report key changes here.
void SetKeyDown(uint8_t scanCode, bool down);
void ClearKeyState();

}  // namespace host
