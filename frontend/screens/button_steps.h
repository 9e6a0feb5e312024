// What the button functions share: the left and right steps with their arrow flash and sounds,
// the seats two drivers cannot both take, and the CD play order.
#pragma once

#include <cstdint>

// Pans of the step sounds: a left step sounds at 7, a right step at 23, the CD page's refusals
// in the middle.
constexpr int32_t PAN_LEFT = 7;
constexpr int32_t PAN_RIGHT = 23;
constexpr int32_t PAN_MIDDLE = 15;

// A step of event 1 (left) or 2 (right) was made: the arrow of its side lights and the click
// sounds at its pan.
void StepMade(uint32_t event);

// A step past the end of a value that does not wrap: the refusal sound at the step's pan.
void StepRefused(uint32_t event);

// 1 when drivers a and b cannot both be chosen: the same driver, or two who share one car over
// the season; otherwise 0.
int32_t DriversShareSeat(int32_t a, int32_t b);

// Writes the record's CD play list from its play mode: the twelve in order, the programme, or
// two shuffled passes, each ended by -1.
void BuildCdPlayOrder();
