// The hiscore page selectors, and the screen-position page with its function: still empty.
#include "frontend/screens/page_selectors.h"

void hiscr_arc(uint32_t, uint32_t, uint32_t) {}
void hiscr_gp(uint32_t, uint32_t, uint32_t) {}
void hiscr_champ(uint32_t, uint32_t, uint32_t) {}
void hiscr_ladder(uint32_t, uint32_t, uint32_t) {}
void screen_horiz(uint32_t, uint32_t, uint32_t) {}
void screen_vert(uint32_t, uint32_t, uint32_t) {}
void update_screen(uint32_t, uint32_t, uint32_t) {}
