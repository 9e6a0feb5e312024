// Stand-ins for the input tick until it exists.
#include "platform/input_tick.h"

void TrapVBL() {}
void StopVBL() {}
