// The head-up display drawn over the race scene every displayed frame: the Arcade display with
// its large digits, rev counter, count-down and time boxes, the Grand Prix display with its
// small digits and the shaded band of message panels, a demo's caption and the wrong-way warning.
#pragma once

#include <cstdint>

// The viewed car's speed in the units the player chose (km/h when GameVars.SpeedUnits is set,
// else mph); signed, the digit drawers show its size.
int32_t DisplaySpeed();

// The Arcade display; the overlay step calls it once per frame in Arcade mode.
void DrawRaceHud();
// The Grand Prix display; the overlay step calls it once per frame in Grand Prix mode.
void DrawRaceMessages();

// The 2-D overlay of a live race, frame-loop step 10: the head-up display, a demo's caption and
// the wrong-way warning of the viewed car.
void DrawRaceOverlay();
// The wrong-way warning in a language (0 to 5).
const char* WrongWayText(int32_t language);
