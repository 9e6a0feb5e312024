// The functions of the car set-up and race set-up screens.
// Still empty: the screens show their buttons.
#include "frontend/screens/screen_functions.h"

void update_carsetup(uint32_t, uint32_t, uint32_t) {}
void update_racesetup(uint32_t, uint32_t, uint32_t) {}
