// The menu-function registry: 88 rows of name and handler, filled in three groups at every front
// end start, searched by name when a script's screen or button calls.
#include "frontend/engine/menu_functions.h"

#include <cstring>
#include <iterator>

#include "frontend/engine/screen_engine.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/file_screen.h"
#include "frontend/screens/page_selectors.h"
#include "frontend/screens/screen_functions.h"
#include "platform/debug.h"
#include "platform/resource_set.h"

// Binds the names written in menu scripts to C++ handlers. The three constant groups are copied by
// AddMenuFunction into one fixed table, names upper-cased, and the Call functions find a row by
// name and pass on three numbers. The table and MenuFunctionCount are shared state:
// ClearMenuFunctions has to run before the groups are registered again, because adding only ever
// appends.
MenuFunction MenuFunctions[MENU_FUNCTION_ROWS];
uint8_t MenuFunctionCount = 0;

namespace {

struct Registration {
    const char* name;
    MenuHandler handler;
};

const Registration BUTTON_FUNCTIONS[] = {
    {"menu_return", menu_return},     {"menu_change", menu_change},
    {"menu_quit", menu_quit},         {"home_single", home_single},
    {"home_link", home_link},         {"home_quick", home_quick},
    {"home_resume", home_resume},     {"home_quit", home_quit},
    {"mode_arc", mode_arc},           {"mode_gp", mode_gp},
    {"mode_exit", mode_exit},         {"gtype_single", gtype_single},
    {"gtype_champ", gtype_champ},     {"gtype_ladder", gtype_ladder},
    {"car_gears", car_gears},         {"car_steer", car_steer},
    {"car_dforce", car_dforce},       {"car_brakes", car_brakes},
    {"car_fuel", car_fuel},           {"rsetup_wthr", rsetup_wthr},
    {"rsetup_tyres", rsetup_tyres},   {"rsetup_dmge", rsetup_dmge},
    {"rsetup_boost", rsetup_boost},   {"rsetup_order", rsetup_order},
    {"rsetup_laps", rsetup_laps},     {"gopt_skill", gopt_skill},
    {"gopt_rounds", gopt_rounds},     {"gopt_grid", gopt_grid},
    {"gopt_cont", gopt_cont},         {"team1_team", team1_team},
    {"team1_driver", team1_driver},   {"team1_cont", team1_cont},
    {"team2_driver1", team2_driver1}, {"team2_driver2", team2_driver2},
    {"team2_cont", team2_cont},       {"circuit_track", circuit_track},
    {"qualify_race", qualify_race},   {"qualify_qual", qualify_qual},
    {"qualify_prac", qualify_prac},
};

// Four of the ctrl_ names share the handler ctrl_unused, so scripts that name them still find a
// row and print no "not found" message.
const Registration OPTION_FUNCTIONS[] = {
    {"opts_file", opts_file},        {"opts_cred", opts_cred},       {"ctrl_config", ctrl_config},
    {"ctrl_max_twist", ctrl_unused}, {"ctrl_origin", ctrl_unused},   {"ctrl_accel", ctrl_unused},
    {"ctrl_brake", ctrl_unused},     {"ctrl_type", ctrl_type},       {"sound_cdmode", sound_cdmode},
    {"sound_vol1", sound_vol1},      {"sound_vol2", sound_vol2},     {"sound_vol3", sound_vol3},
    {"sound_mode", sound_mode},      {"sound_cd", sound_cd},         {"sound_exit", sound_exit},
    {"cdplay_slct", cdplay_slct},    {"cdplay_play", cdplay_play},   {"cdplay_stop", cdplay_stop},
    {"cdplay_mode", cdplay_mode},    {"cdplay_add", cdplay_add},     {"cdplay_del", cdplay_del},
    {"cdplay_exit", cdplay_exit},    {"file_load", file_load},       {"file_save", file_save},
    {"file_del", file_del},          {"hiscr_arc", hiscr_arc},       {"hiscr_gp", hiscr_gp},
    {"hiscr_champ", hiscr_champ},    {"hiscr_ladder", hiscr_ladder}, {"screen_horiz", screen_horiz},
    {"screen_vert", screen_vert},
};

const Registration SCREEN_FUNCTIONS[] = {
    {"update_home", update_home},           {"update_mode", update_mode},
    {"update_gtype", update_gtype},         {"update_carsetup", update_carsetup},
    {"update_racesetup", update_racesetup}, {"update_goptions", update_goptions},
    {"update_team1", update_team1},         {"update_team2", update_team2},
    {"update_circuit", update_circuit},     {"update_qualify", update_qualify},
    {"update_options", update_options},     {"update_ctrl", update_ctrl},
    {"update_sound", update_sound},         {"update_cdplay", update_cdplay},
    {"update_file", update_file},           {"update_hiscore", update_hiscore},
    {"update_screen", update_screen},
};

// The sizes add up to 39 + 31 + 17 = 87, one row under MENU_FUNCTION_ROWS. A single fill of a
// cleared registry therefore stays below the warning; a group that grows needs its number here
// changed and the table's room looked at again.
static_assert(std::size(BUTTON_FUNCTIONS) == 39);
static_assert(std::size(OPTION_FUNCTIONS) == 31);
static_assert(std::size(SCREEN_FUNCTIONS) == 17);

// The array's length N is deduced from the argument, so each group is walked whole without an end
// mark.
template <size_t N>
void Register(const Registration (&group)[N]) {
    for (const Registration& row : group) AddMenuFunction(row.name, row.handler);
}

// The row whose name equals the upper-case name: first characters, then the whole name.
const MenuFunction* FindRow(const char* upperName) {
    // Walks all 88 rows, the unused ones too. Those have an empty name after ClearMenuFunctions,
    // and Lookup lets no empty name through, so they cannot match. If two rows have the same name,
    // the earlier one wins.
    for (const MenuFunction& row : MenuFunctions) {
        if (row.Name[0] == upperName[0] && std::strcmp(row.Name, upperName) == 0) return &row;
    }
    return nullptr;
}

// The handler of a name from a script or from code, upper-cased on the way; null for an empty
// name and for one that no row has.
MenuHandler Lookup(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    char upper[MENU_NAME_LENGTH + 1];
    // A name longer than MENU_NAME_LENGTH is cut here just as AddMenuFunction cuts it, so both
    // sides still compare equal. strncpy writes no zero when it fills the buffer, hence the next
    // line.
    std::strncpy(upper, name, MENU_NAME_LENGTH);
    upper[MENU_NAME_LENGTH] = '\0';
    UpperCase(upper);
    const MenuFunction* row = FindRow(upper);
    return row != nullptr ? row->Handler : nullptr;
}

}  // namespace

void ClearMenuFunctions() {
    // Zeroing the names matters as much as the count, since FindRow looks at rows past
    // MenuFunctionCount.
    std::memset(MenuFunctions, 0, sizeof MenuFunctions);
    MenuFunctionCount = 0;
}

// The name is copied, so the caller's string need not outlive the call; it must not be null.
// Duplicates are not looked for.
void AddMenuFunction(const char* name, MenuHandler handler) {
    if (MenuFunctionCount >= MENU_FUNCTION_ROWS) {
        DebugPrint("TOO MANY MENU FUNCTIONS !!");
        return;
    }
    MenuFunction& row = MenuFunctions[MenuFunctionCount];
    std::strncpy(row.Name, name, MENU_NAME_LENGTH);
    row.Name[MENU_NAME_LENGTH] = '\0';
    UpperCase(row.Name);
    row.Handler = handler;
    ++MenuFunctionCount;
    // Storing the 88th row raises the count from 87 to 88 and prints the message although the row
    // is kept; the test at the top refuses the 89th.
    if (MenuFunctionCount == MENU_FUNCTION_ROWS) DebugPrint("TOO MANY MENU FUNCTIONS !!");
}

void RegisterButtonFunctions() {
    Register(BUTTON_FUNCTIONS);
}

void RegisterOptionFunctions() {
    Register(OPTION_FUNCTIONS);
}

void RegisterScreenFunctions() {
    Register(SCREEN_FUNCTIONS);
}

MenuHandler FindMenuFunction(const char* name) {
    return Lookup(name);
}

// The empty name is tested before the search so that a screen without a function stays quiet,
// while a misspelt one is reported.
void CallScreenFunction(const char* name, uint32_t param1, uint32_t param2, int32_t selected) {
    if (name == nullptr || name[0] == '\0') return;
    MenuHandler handler = Lookup(name);
    if (handler == nullptr) {
        DebugPrint("SCREEN function not found");
        return;
    }
    // The selected id travels as unsigned: -1 arrives as 0xFFFFFFFF, and a handler has to cast it
    // back to see the sign.
    handler(param1, param2, static_cast<uint32_t>(selected));
}

void CallNamedButtonFunction(const char* name, int32_t event, uint32_t param1, uint32_t param2) {
    if (name == nullptr || name[0] == '\0') return;
    MenuHandler handler = Lookup(name);
    if (handler == nullptr) {
        DebugPrint("BUTTON function not found");
        return;
    }
    // The event comes first here, whereas a screen's handler gets its selected button last. The
    // shared MenuHandler type hides the difference, so a handler bound to the wrong kind of record
    // compiles but reads its arguments shifted.
    handler(static_cast<uint32_t>(event), param1, param2);
}
