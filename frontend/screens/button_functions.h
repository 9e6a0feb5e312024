// The button functions of the home, rules, game-type, set-up, game-option, team, circuit,
// session, options, controller, sound and CD-player screens, by the names the menu scripts bind
// them with. Each takes (event, Param1, Param2) of its button; the registry calls them. Their
// bodies live in button_functions.cpp and buttons_*.cpp.
#pragma once

#include <cstdint>

// Home screen.
void home_single(uint32_t event, uint32_t param1, uint32_t param2);
void home_link(uint32_t event, uint32_t param1, uint32_t param2);
void home_quick(uint32_t event, uint32_t param1, uint32_t param2);
void home_resume(uint32_t event, uint32_t param1, uint32_t param2);
void home_quit(uint32_t event, uint32_t param1, uint32_t param2);
// Rules and game type.
void mode_arc(uint32_t event, uint32_t param1, uint32_t param2);
void mode_gp(uint32_t event, uint32_t param1, uint32_t param2);
void mode_exit(uint32_t event, uint32_t param1, uint32_t param2);
void gtype_single(uint32_t event, uint32_t param1, uint32_t param2);
void gtype_champ(uint32_t event, uint32_t param1, uint32_t param2);
void gtype_ladder(uint32_t event, uint32_t param1, uint32_t param2);
// Car set-up and race set-up.
void car_gears(uint32_t event, uint32_t param1, uint32_t param2);
void car_steer(uint32_t event, uint32_t param1, uint32_t param2);
void car_dforce(uint32_t event, uint32_t param1, uint32_t param2);
void car_brakes(uint32_t event, uint32_t param1, uint32_t param2);
void car_fuel(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_wthr(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_tyres(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_dmge(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_boost(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_order(uint32_t event, uint32_t param1, uint32_t param2);
void rsetup_laps(uint32_t event, uint32_t param1, uint32_t param2);
// Game options, teams, circuit and sessions.
void gopt_skill(uint32_t event, uint32_t param1, uint32_t param2);
void gopt_rounds(uint32_t event, uint32_t param1, uint32_t param2);
void gopt_grid(uint32_t event, uint32_t param1, uint32_t param2);
void gopt_cont(uint32_t event, uint32_t param1, uint32_t param2);
void team1_team(uint32_t event, uint32_t param1, uint32_t param2);
void team1_driver(uint32_t event, uint32_t param1, uint32_t param2);
void team1_cont(uint32_t event, uint32_t param1, uint32_t param2);
void team2_driver1(uint32_t event, uint32_t param1, uint32_t param2);
void team2_driver2(uint32_t event, uint32_t param1, uint32_t param2);
void team2_cont(uint32_t event, uint32_t param1, uint32_t param2);
void circuit_track(uint32_t event, uint32_t param1, uint32_t param2);
void qualify_race(uint32_t event, uint32_t param1, uint32_t param2);
void qualify_qual(uint32_t event, uint32_t param1, uint32_t param2);
void qualify_prac(uint32_t event, uint32_t param1, uint32_t param2);
// Options and controller.
void opts_file(uint32_t event, uint32_t param1, uint32_t param2);
void opts_cred(uint32_t event, uint32_t param1, uint32_t param2);
void ctrl_config(uint32_t event, uint32_t param1, uint32_t param2);
// The one function of ctrl_max_twist, ctrl_origin, ctrl_accel and ctrl_brake: it does nothing.
void ctrl_unused(uint32_t event, uint32_t param1, uint32_t param2);
void ctrl_type(uint32_t event, uint32_t param1, uint32_t param2);
// Sound screen.
void sound_cdmode(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol1(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol2(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol3(uint32_t event, uint32_t param1, uint32_t param2);
void sound_mode(uint32_t event, uint32_t param1, uint32_t param2);
void sound_cd(uint32_t event, uint32_t param1, uint32_t param2);
void sound_exit(uint32_t event, uint32_t param1, uint32_t param2);
// CD player.
void cdplay_slct(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_play(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_stop(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_mode(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_add(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_del(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_exit(uint32_t event, uint32_t param1, uint32_t param2);
