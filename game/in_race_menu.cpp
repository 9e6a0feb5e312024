// The in-race menu block.
#include "game/in_race_menu.h"

void NoMenuHandler() {}

InRaceMenuBlock InRaceMenu{NoMenuHandler, NoMenuHandler, 0};
