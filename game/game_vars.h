// The race's block of working values, filled from the game record when a race starts.
#pragma once

#include <cstdint>

#include "race/game_vars_block.h"
#include "race/session_timing.h"  // PointsRound, DriverPoints

// Position in the music playlist used by the next race start.
extern uint16_t RaceMusicIndex;
