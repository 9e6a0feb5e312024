// What the input tests share: the tick's inputs and words put back to a fresh start, and pads
// with buttons pressed.
#pragma once

#include <cstdint>

#include "platform/pad_packet.h"

namespace testing_support {

// The tick's inputs as at a fresh start: no key held, the keyboard acquired and the controls on
// it, not quitting, paused or in the menus, no link, no suspend and no start delay.
void ResetTickInputs();

// The link, tick and pause words a test may have left: link down and not aborted, machine 0, no
// tick running, pause allowed, no pit menu.
void ResetTickWords();

// After ResetInputQueue: no pause buttons held and both local pads idle.
void IdleLocalPads();

// An idle pad with these buttons pressed (the pad's buttons are active low).
PadPacket Pressed(uint16_t buttons);

}  // namespace testing_support
