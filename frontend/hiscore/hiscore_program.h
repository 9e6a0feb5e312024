// The hiscore program: the entry of a qualifying result after a race.
#pragma once

#include <cstdint>

// Runs the hiscore entry of the record's pending result; returns 0.
uint32_t RunHiscores();
