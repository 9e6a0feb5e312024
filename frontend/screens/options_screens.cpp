// The functions of the options and controller screens.
// Still empty: the screens show their buttons.
#include "frontend/screens/screen_functions.h"

void update_options(uint32_t, uint32_t, uint32_t) {}
void update_ctrl(uint32_t, uint32_t, uint32_t) {}
