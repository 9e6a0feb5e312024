// The pit-stop menu of a human car standing in its box. Not built yet: the stop runs as the race
// simulation runs it and the car leaves with what it had.
#pragma once

#include <cstdint>

// Every game step for a human car in its box with a stop request.
void UpdatePitMenu(int32_t car);
// Every frame while the viewed human car stands in its box.
void BuildPitMenu();
