// Random whole numbers for the race from the shared game generator, so that two linked machines
// and a replay draw alike.
#pragma once

#include <cstdint>

// low + a draw reduced into 0..high - low, in 32 bits (ranges past 65535 take two draws, in
// order); low when the range is empty.
int32_t GameRandomBetween(int32_t low, int32_t high);
