// The race program as the control loop sees it.
#pragma once

#include <cstdint>

struct GameRecord;

// Runs the race the record asks for; returns 0. NextRun says what follows.
uint32_t RunRace(GameRecord* record);
