// The CD player screen's function.
// Still empty: the screen shows its buttons.
#include "frontend/screens/screen_functions.h"

void update_cdplay(uint32_t, uint32_t, uint32_t) {}
