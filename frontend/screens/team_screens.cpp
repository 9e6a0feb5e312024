// The functions of the one-player and two-player team screens.
// Still empty: the screens show their buttons.
#include "frontend/screens/screen_functions.h"

void update_team1(uint32_t, uint32_t, uint32_t) {}
void update_team2(uint32_t, uint32_t, uint32_t) {}
