// The race's block of working values and the two words beside it.
#include "game/game_vars.h"

GameVarsBlock GameVars{};
int16_t PointsRound = -1;
uint16_t RaceMusicIndex = 0;
