// The front-end programs as the control loop sees them: the menus and the sequence runner.
#pragma once

#include <cstdint>

uint32_t RunFrontEnd();
uint32_t RunSequence();
