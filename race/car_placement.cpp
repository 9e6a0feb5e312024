// Car placement and the grid.
#include "race/car_placement.h"

Car* PlayerCars[2] = {nullptr, nullptr};
