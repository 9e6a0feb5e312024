// Stand-in for the computer drivers' session start until the drivers themselves exist.
#include "race/racing_lines.h"

void InitComputerCars() {}
