// The hiscore page selectors: still empty. The screen-position page is in screen_page.cpp.
#include "frontend/screens/page_selectors.h"

void hiscr_arc(uint32_t, uint32_t, uint32_t) {}
void hiscr_gp(uint32_t, uint32_t, uint32_t) {}
void hiscr_champ(uint32_t, uint32_t, uint32_t) {}
void hiscr_ladder(uint32_t, uint32_t, uint32_t) {}
