// The credits sequence.
#pragma once

#include <cstdint>

// Runs the credits to their end (or until the program ends); returns 0.
uint32_t RunCredits();
