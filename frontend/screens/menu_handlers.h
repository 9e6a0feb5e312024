// The button and screen functions of the menus, by the names the scripts bind them with. A button
// function takes (event, Param1, Param2) of its button, a screen function (Param1, Param2,
// selected button id) of its screen. Functions whose screens are still to be built are empty.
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
// The button itself is named mode_grandprix, and update_mode looks it up by that name, so the
// button and its function have separate names. Renaming one does not rename the other.
void mode_gp(uint32_t event, uint32_t param1, uint32_t param2);
void mode_exit(uint32_t event, uint32_t param1, uint32_t param2);
// Its button is gtype_singlerace. With two players, update_gtype moves the selection to that
// button on every entry to the screen, whatever game type the record holds.
void gtype_single(uint32_t event, uint32_t param1, uint32_t param2);
void gtype_champ(uint32_t event, uint32_t param1, uint32_t param2);
// update_gtype disables the button gtype_ladder on entry when TwoPlayer is 1 and enables it again
// on entry otherwise.
void gtype_ladder(uint32_t event, uint32_t param1, uint32_t param2);
// Car and race set-up.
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
// update_goptions enables the button gopt_rounds only for a championship under Grand Prix rules.
// For other games it writes a fixed count into the record's Rounds on each run, so a value set
// elsewhere does not last while that screen is up.
void gopt_rounds(uint32_t event, uint32_t param1, uint32_t param2);
void gopt_grid(uint32_t event, uint32_t param1, uint32_t param2);
// update_goptions selects the button gopt_cont on each entry, so the player can go on at once with
// the settings as they stand.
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
// Options, controller, sound and the CD player.
void opts_file(uint32_t event, uint32_t param1, uint32_t param2);
void opts_cred(uint32_t event, uint32_t param1, uint32_t param2);
// update_ctrl keeps the button ctrl_config enabled only while ControllerType is the keyboard, as
// the presets name keys and mean nothing for a joystick.
void ctrl_config(uint32_t event, uint32_t param1, uint32_t param2);
// The one empty function of ctrl_max_twist, ctrl_origin, ctrl_accel and ctrl_brake.
void ctrl_unused(uint32_t event, uint32_t param1, uint32_t param2);
// A type stored in ControllerType is checked again on the next run of update_ctrl: without a
// joystick, or with a value above 2, it goes back to the keyboard before the platform's control
// mode is set from it.
void ctrl_type(uint32_t event, uint32_t param1, uint32_t param2);
void sound_cdmode(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol1(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol2(uint32_t event, uint32_t param1, uint32_t param2);
void sound_vol3(uint32_t event, uint32_t param1, uint32_t param2);
void sound_mode(uint32_t event, uint32_t param1, uint32_t param2);
void sound_cd(uint32_t event, uint32_t param1, uint32_t param2);
void sound_exit(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_slct(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_play(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_stop(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_mode(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_add(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_del(uint32_t event, uint32_t param1, uint32_t param2);
void cdplay_exit(uint32_t event, uint32_t param1, uint32_t param2);
// File screen.
void file_load(uint32_t event, uint32_t param1, uint32_t param2);
void file_save(uint32_t event, uint32_t param1, uint32_t param2);
void file_del(uint32_t event, uint32_t param1, uint32_t param2);
// Hiscore page selectors and the screen position page.
void hiscr_arc(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_gp(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_champ(uint32_t event, uint32_t param1, uint32_t param2);
void hiscr_ladder(uint32_t event, uint32_t param1, uint32_t param2);
void screen_horiz(uint32_t event, uint32_t param1, uint32_t param2);
void screen_vert(uint32_t event, uint32_t param1, uint32_t param2);

// Screen functions, one per screen.
void update_home(uint32_t param1, uint32_t param2, uint32_t selected);
// Entering this screen clears the record's Round, so merely passing through it gives up a stored
// series. The buttons' pictures follow the selection on later runs.
void update_mode(uint32_t param1, uint32_t param2, uint32_t selected);
// On entry the selection comes from the record's GameType, unless KeepGtypeSelection asks for the
// old one to stay. That request holds for one entry only.
void update_gtype(uint32_t param1, uint32_t param2, uint32_t selected);
void update_carsetup(uint32_t param1, uint32_t param2, uint32_t selected);
void update_racesetup(uint32_t param1, uint32_t param2, uint32_t selected);
// It writes to the record as well as drawing it: Rounds is worked out from the game type on entry,
// and again on each run while the rounds button is off.
void update_goptions(uint32_t param1, uint32_t param2, uint32_t selected);
void update_team1(uint32_t param1, uint32_t param2, uint32_t selected);
void update_team2(uint32_t param1, uint32_t param2, uint32_t selected);
void update_circuit(uint32_t param1, uint32_t param2, uint32_t selected);
void update_qualify(uint32_t param1, uint32_t param2, uint32_t selected);
// Each run also sends the music volume to the CD player, scaled from percent to 0 to 255: a
// MusicVolume of 50 gives 50 * 255 / 100 = 127, and 100 gives 255. A change of the volume is
// therefore heard without leaving the options.
void update_options(uint32_t param1, uint32_t param2, uint32_t selected);
// The controller type is brought into step with the platform before anything is drawn, since the
// enabled buttons, the type's name and the key lines all depend on it. The preset is stored from 0
// but shown from 1.
void update_ctrl(uint32_t param1, uint32_t param2, uint32_t selected);
void update_sound(uint32_t param1, uint32_t param2, uint32_t selected);
void update_cdplay(uint32_t param1, uint32_t param2, uint32_t selected);
void update_file(uint32_t param1, uint32_t param2, uint32_t selected);
void update_hiscore(uint32_t param1, uint32_t param2, uint32_t selected);
void update_screen(uint32_t param1, uint32_t param2, uint32_t selected);
