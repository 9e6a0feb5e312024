// The hiscore screen's page selectors and the screen-position page, by the names the menu scripts
// bind them with: the buttons take (event, Param1, Param2), the page's screen function (Param1,
// Param2, selected button id). The selectors live in hiscore_screen.cpp, the screen-position
// page in screen_page.cpp.
#pragma once

#include <cstdint>

void hiscr_arc(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_gp(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_champ(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_ladder(uint32_t event, uint32_t param1, uint32_t param2);
void screen_horiz(uint32_t event, uint32_t param1, uint32_t param2);
void screen_vert(uint32_t event, uint32_t param1, uint32_t param2);
void update_screen(uint32_t param1, uint32_t param2, uint32_t selected);
