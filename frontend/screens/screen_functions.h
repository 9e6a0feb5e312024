// The screen functions, one per screen, by the names the menu scripts bind them with. Each takes
// (Param1, Param2, selected button id) of its screen and runs every frame while its screen is
// current. The file screen's and the screen-position page's are declared with their buttons.
#pragma once

#include <cstdint>

// Home screen (home_screen.cpp).
void update_home(uint32_t param1, uint32_t param2, uint32_t selected);
// Rules, game-type and game-option screens (mode_screens.cpp).
void update_mode(uint32_t param1, uint32_t param2, uint32_t selected);
void update_gtype(uint32_t param1, uint32_t param2, uint32_t selected);
void update_goptions(uint32_t param1, uint32_t param2, uint32_t selected);
// Car set-up and race set-up screens (setup_screens.cpp).
void update_carsetup(uint32_t param1, uint32_t param2, uint32_t selected);
void update_racesetup(uint32_t param1, uint32_t param2, uint32_t selected);
// Team screens (team_screens.cpp).
void update_team1(uint32_t param1, uint32_t param2, uint32_t selected);
void update_team2(uint32_t param1, uint32_t param2, uint32_t selected);
// Circuit and session screens (circuit_screens.cpp).
void update_circuit(uint32_t param1, uint32_t param2, uint32_t selected);
void update_qualify(uint32_t param1, uint32_t param2, uint32_t selected);
// Options and controller screens (options_screens.cpp).
void update_options(uint32_t param1, uint32_t param2, uint32_t selected);
void update_ctrl(uint32_t param1, uint32_t param2, uint32_t selected);
// Sound screen (sound_screen.cpp).
void update_sound(uint32_t param1, uint32_t param2, uint32_t selected);
// CD player screen (cd_player_screen.cpp).
void update_cdplay(uint32_t param1, uint32_t param2, uint32_t selected);
// Hiscore screen (hiscore_screen.cpp).
void update_hiscore(uint32_t param1, uint32_t param2, uint32_t selected);
