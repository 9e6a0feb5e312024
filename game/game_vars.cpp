// The two words beside the race's block of working values.
#include "game/game_vars.h"

int16_t PointsRound = -1;
uint16_t RaceMusicIndex = 0;
