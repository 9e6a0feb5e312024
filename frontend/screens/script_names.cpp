// The names the front end's code looks up in every menu script.
#include "frontend/screens/script_names.h"

#include <iterator>

// Holds constant tables of the script names that the code depends on: screens, buttons with their
// screen, icons, and the moves made by button functions. Each table is paired with a count taken
// from the array itself. The tables refer to each other by plain strings, so a screen renamed in
// the first one must be renamed in the button and target tables too.
const char* const ScriptScreenNames[] = {
    "scr_home",    "scr_mode",    "scr_gtype",    "scr_goptions",  "scr_team1",   "scr_team2",
    "scr_circuit", "scr_qualify", "scr_carsetup", "scr_racesetup", "scr_options", "scr_ctrl",
    "scr_sound",   "scr_file",    "scr_hiscore",  "scr_screen",    "scr_cdplay",
};
// The header declares the arrays without a bound, so their size can be taken only where the
// initialiser is visible. The header's extern declaration also gives these const objects external
// linkage, which const would otherwise deny them.
const size_t ScriptScreenNameCount = std::size(ScriptScreenNames);

// A pair ties a button to one screen, because PageButton searches the current screen and gives
// null for a name it doesn't find there. The spelling must match those calls, as with "car_gears"
// on "scr_carsetup".
const ScriptButtonName ScriptButtonNames[] = {
    {"scr_home", "home_single"},       {"scr_home", "home_quick"},
    {"scr_home", "home_resume"},       {"scr_home", "home_options"},
    {"scr_home", "home_link"},         {"scr_home", "home_quit"},
    {"scr_mode", "mode_arcade"},       {"scr_mode", "mode_grandprix"},
    {"scr_gtype", "gtype_singlerace"}, {"scr_gtype", "gtype_champ"},
    {"scr_gtype", "gtype_ladder"},     {"scr_gtype", "gtype_car"},
    {"scr_gtype", "gtype_rsetup"},     {"scr_goptions", "gopt_skill"},
    {"scr_goptions", "gopt_rounds"},   {"scr_goptions", "gopt_grid"},
    {"scr_goptions", "gopt_cont"},     {"scr_team1", "team1_team"},
    {"scr_team1", "team1_driver"},     {"scr_team1", "team1_cont"},
    {"scr_team2", "team2_driver1"},    {"scr_team2", "team2_driver2"},
    {"scr_team2", "team2_cont"},       {"scr_team2", "team2_exit"},
    {"scr_circuit", "circuit_track"},  {"scr_circuit", "circuit_cont"},
    {"scr_qualify", "qualify_race"},   {"scr_qualify", "qualify_qual"},
    {"scr_qualify", "qualify_prac"},   {"scr_carsetup", "car_gears"},
    {"scr_carsetup", "car_steer"},     {"scr_carsetup", "car_brakes"},
    {"scr_carsetup", "car_dforce"},    {"scr_carsetup", "car_fuel"},
    {"scr_carsetup", "car_exit"},      {"scr_racesetup", "rsetup_wthr"},
    {"scr_racesetup", "rsetup_tyres"}, {"scr_racesetup", "rsetup_dmge"},
    {"scr_racesetup", "rsetup_boost"}, {"scr_racesetup", "rsetup_order"},
    {"scr_racesetup", "rsetup_laps"},  {"scr_options", "options_ctrl"},
    {"scr_options", "options_sound"},  {"scr_options", "options_hiscr"},
    {"scr_options", "options_file"},   {"scr_options", "options_exit"},
    {"scr_ctrl", "ctrl_type"},         {"scr_ctrl", "ctrl_config"},
    {"scr_sound", "sound_cdmode"},     {"scr_sound", "sound_vol1"},
    {"scr_sound", "sound_vol2"},       {"scr_sound", "sound_vol3"},
    {"scr_sound", "sound_mode"},       {"scr_sound", "sound_cd"},
    {"scr_sound", "sound_exit"},       {"scr_cdplay", "cdplay_slct"},
    {"scr_cdplay", "cdplay_play"},     {"scr_cdplay", "cdplay_stop"},
    {"scr_cdplay", "cdplay_mode"},     {"scr_cdplay", "cdplay_add"},
    {"scr_cdplay", "cdplay_del"},      {"scr_cdplay", "cdplay_exit"},
    {"scr_file", "file_load"},         {"scr_file", "file_save"},
    {"scr_file", "file_delete"},       {"scr_file", "file_exit"},
    {"scr_hiscore", "hiscore_arcade"}, {"scr_hiscore", "hiscore_gp"},
    {"scr_hiscore", "hiscore_champ"},  {"scr_hiscore", "hiscore_ladder"},
    {"scr_hiscore", "hiscore_exit"},   {"scr_screen", "screen_horiz"},
    {"scr_screen", "screen_vert"},     {"scr_screen", "screen_exit"},
};
const size_t ScriptButtonNameCount = std::size(ScriptButtonNames);

// Icons are listed without a screen, unlike the buttons above.
const char* const ScriptIconNames[] = {
    "icn_cdplay_play",   "icn_cdplay_pause", "icn_team2_driver1",
    "icn_team2_driver2", "icn_team2_opnt",   "icn_team2_driver",
};
const size_t ScriptIconNameCount = std::size(ScriptIconNames);

// The first name is the function's and can differ from its button's: "mode_arc" here,
// "mode_arcade" above. A function with two possible destinations has two rows, as "gopt_cont" does
// for "scr_team1" and "scr_team2", so a search by function mustn't stop at the first match.
const ScriptFunctionTarget ScriptFunctionTargets[] = {
    {"home_single", "scr_mode"},     {"mode_arc", "scr_gtype"},
    {"mode_gp", "scr_gtype"},        {"gtype_single", "scr_goptions"},
    {"gtype_champ", "scr_goptions"}, {"gtype_ladder", "scr_goptions"},
    {"gopt_cont", "scr_team1"},      {"gopt_cont", "scr_team2"},
    {"team1_cont", "scr_circuit"},   {"team1_cont", "scr_qualify"},
    {"team2_cont", "scr_circuit"},   {"team2_cont", "scr_qualify"},
    {"opts_file", "scr_file"},       {"sound_cd", "scr_cdplay"},
};
const size_t ScriptFunctionTargetCount = std::size(ScriptFunctionTargets);
