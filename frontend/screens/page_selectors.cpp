// The screen-position page with its function: still empty. The hiscore page selectors live
// with the hiscore screen.
#include "frontend/screens/page_selectors.h"

void screen_horiz(uint32_t, uint32_t, uint32_t) {}
void screen_vert(uint32_t, uint32_t, uint32_t) {}
void update_screen(uint32_t, uint32_t, uint32_t) {}
