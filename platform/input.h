// Keyboard and joystick as the rest of the program sees them (placeholder until input exists).
#pragma once

#include <cstdint>

void InitDirectInput();
void ReleaseDirectInput();
// Code of the lowest-numbered pressed key, or -1 when a button or the poll limit ended the wait.
int32_t WaitKeyOrButton(int32_t polls);
