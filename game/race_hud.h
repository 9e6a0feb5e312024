// The head-up display drawn over the race scene every displayed frame: the Arcade display with
// its large digits, rev counter, count-down and time boxes, and the Grand Prix display with its
// small digits and the shaded band of message panels.
#pragma once

#include <cstdint>

// Set while the race stands paused: the message line's count and the panel timer wait.
extern uint8_t HudPaused;

// The viewed car's speed in the units the player chose (km/h when GameVars.SpeedUnits is set,
// else mph); signed, the digit drawers show its size.
int32_t DisplaySpeed();

// The Arcade display; the overlay step calls it once per frame in Arcade mode.
void DrawRaceHud();
// The Grand Prix display; the overlay step calls it once per frame in Grand Prix mode.
void DrawRaceMessages();

// The gap at the last timing line the car behind has crossed: the car ahead's crossing time
// minus the car behind's, in ms; 0 when either car has no time for that line.
int32_t LineGap(int32_t behind, int32_t ahead);
// The same at timing line `line` (1 to 3) of lap `lap` of the car behind.
int32_t LineGapAt(int32_t behind, int32_t ahead, int32_t line, int32_t lap);

// The fuel, 16.16, below which a car is short for the race: `litres` / laps, a race of no laps
// counting as one.
int32_t FuelPerLap(int32_t litres);
