// Car placement: at each session start, which driver drives which car and every car on its grid
// slot, reset to race-start values; the computer cars' skill and engine from the ratings.
#pragma once

#include <cstdint>

#include "race/car.h"

// The cars of player 1 and player 2 (the second may be the ladder's rival), set by PlaceCar.
extern Car* PlayerCars[2];
