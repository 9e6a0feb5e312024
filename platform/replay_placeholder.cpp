// Stand-in for the controller replay until it exists.
#include "platform/replay.h"

uint8_t* ReplayBuffer = nullptr;
