// The end-of-race menu as it stands: the default choice, at once.
#include "game/end_race_menu.h"

#include "game/game_vars.h"
#include "game/in_race_menu.h"

void EndRaceMenuSetup() {
    GameVars.RaceExit = RACE_EXIT_NONE;
    GameVars.RaceExit = GameVars.RaceType == RACE_SINGLE ? RACE_EXIT_QUIT : RACE_EXIT_CONTINUE;
    InRaceMenu.Draw = NoMenuHandler;
    InRaceMenu.Select = NoMenuHandler;
}
