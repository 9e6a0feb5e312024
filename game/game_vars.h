// The race's block of working values, filled from the game record when a race starts.
#pragma once

#include <cstdint>

#include "game/game_vars_service.h"

// The round whose championship points were last awarded, -1 none.
extern int16_t PointsRound;
// Position in the music playlist used by the next race start.
extern uint16_t RaceMusicIndex;
