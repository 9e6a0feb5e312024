// The race program as the control loop sees it.
#pragma once

#include <cstdint>

struct GameRecord;

// Runs the race the record asks for; returns 0. Returns at once when Quit is set; otherwise
// NextRun says what follows (NEXT_RUN_NORMAL the menus, NEXT_RUN_SEQUENCE a hiscore entry).
uint32_t RunRace(GameRecord* record);
