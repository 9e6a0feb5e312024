// The race program (first build: returns at once).
#include "game/race_program.h"

uint32_t RunRace(GameRecord*) { return 0; }
