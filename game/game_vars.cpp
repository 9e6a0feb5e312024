// The word beside the race's block of working values.
#include "game/game_vars.h"

uint16_t RaceMusicIndex = 0;
