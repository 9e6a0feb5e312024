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

}  // namespace host
