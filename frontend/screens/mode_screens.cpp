// The functions of the rules, game-type and game-option screens.
// Still empty: the screens show their buttons.
#include "frontend/screens/screen_functions.h"

void update_mode(uint32_t, uint32_t, uint32_t) {}
void update_gtype(uint32_t, uint32_t, uint32_t) {}
void update_goptions(uint32_t, uint32_t, uint32_t) {}
