// The controller replay stream (placeholder until the replay exists).
#pragma once

#include <cstdint>

extern uint8_t* ReplayBuffer;
